// The sizes "+" and "-" step the view through: a ladder whose rungs are the
// same whichever way they are reached, bounded above by the screen and below
// where a side would no longer shrink.
#include <gtest/gtest.h>

#include <QSize>

#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/ViewBound.h"
#include "app/Zoom.h"

// Sizes in the failure messages as "553 x 417".
void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }

namespace {

using Form1::ZoomLadder;

const QSize Start(553, 417);  // the view as the window opens
const QSize Screen(1280, 1024);

// Steps from the start that "+" and "-" can take on that screen.
constexpr int Highest = 4, Lowest = -28;

bool OnTheScreen(QSize next) { return Form1::ViewFits(next, Screen, QSize(), 1.0); }

// Presses "+" ('+') and "-" ('-') from the start; the size after each.
std::vector<QSize> Press(const std::string& presses, ZoomLadder& ladder, QSize from = Start) {
  std::vector<QSize> sizes;
  QSize size = from;
  for (char c : presses) {
    size = Form1::ZoomStep(ladder, size, c == '+', OnTheScreen);
    sizes.push_back(size);
  }
  return sizes;
}

std::vector<QSize> Press(const std::string& presses) {
  ZoomLadder ladder;
  return Press(presses, ladder);
}

// The rungs the README and the end-to-end cases name.
TEST(ZoomTest, TheRungsAreThePanelsSizesInWholePixels) {
  const std::vector<QSize> up = Press("++++");
  EXPECT_EQ(up, (std::vector<QSize>{{664, 500}, {797, 600}, {956, 720}, {1147, 864}}));
  EXPECT_EQ(Press("-").back(), QSize(461, 348));
  EXPECT_EQ(Press(std::string(-Lowest, '-')).back(), QSize(3, 2));
}

// 417 / 1.2 shows as 348, and 348 x 1.2 as 418: a step back up must land on
// the rung it left, not on what the product rounds to.
TEST(ZoomTest, AsManyPlusAsMinusComeBackToTheStart) {
  for (int n = 1; n <= -Lowest; ++n) {
    const std::string down(n, '-'), up(n, '+');
    EXPECT_EQ(Press(down + up).back(), Start) << n << " down, then up";
  }
  for (int n = 1; n <= Highest; ++n) {
    EXPECT_EQ(Press(std::string(n, '+') + std::string(n, '-')).back(), Start) << n << " up, then down";
  }
}

// Clicks past either end change nothing, so coming back takes as many clicks
// as there were steps.
TEST(ZoomTest, EachEndHoldsAndTheWayBackCountsOnlyTheStepsTaken) {
  const std::vector<QSize> down = Press(std::string(40, '-') + std::string(-Lowest, '+'));
  EXPECT_EQ(down[-Lowest - 1], QSize(3, 2));
  EXPECT_EQ(down[39], QSize(3, 2)) << "a click below the lowest rung";
  EXPECT_EQ(down.back(), Start);
  const std::vector<QSize> up = Press(std::string(30, '+') + std::string(Highest, '-'));
  EXPECT_EQ(up[29], QSize(1147, 864));
  EXPECT_EQ(up.back(), Start);
}

// The property over sequences: every sequence up to 14 clicks, and long
// random ones that reach both ends. The view's size is the rung of its
// step, counted from the start and held at both ends, whatever the way
// there; rungs grow with the step.
TEST(ZoomTest, AnySequenceShowsTheRungOfItsStep) {
  std::map<int, QSize> rung{{0, Start}};
  auto check = [&](const std::string& presses) {
    ZoomLadder ladder;
    const std::vector<QSize> sizes = Press(presses, ladder);
    int step = 0;
    for (std::size_t k = 0; k < presses.size(); ++k) {
      if (presses[k] == '+' && step < Highest) ++step;
      if (presses[k] == '-' && step > Lowest) --step;
      const auto [seen, first] = rung.emplace(step, sizes[k]);
      if (!first && seen->second != sizes[k]) {
        ADD_FAILURE() << presses.substr(0, k + 1) << " shows " << testing::PrintToString(sizes[k]) << "; step " << step
                      << " was " << testing::PrintToString(seen->second);
        return false;
      }
    }
    return true;
  };
  for (int length = 1; length <= 14; ++length) {
    for (unsigned bits = 0; bits < (1u << length); ++bits) {
      std::string presses;
      for (int k = 0; k < length; ++k) presses += (bits >> k) & 1 ? '+' : '-';
      if (!check(presses)) return;
    }
  }
  std::mt19937 random(18);
  for (int run = 0; run < 200; ++run) {
    std::string presses;
    // Leaning one way or the other, so that the walk reaches the ends.
    const double plus = std::uniform_real_distribution<double>(0.2, 0.8)(random);
    for (int k = 0; k < 400; ++k) presses += std::bernoulli_distribution(plus)(random) ? '+' : '-';
    if (!check(presses)) return;
  }
  ASSERT_EQ(rung.size(), static_cast<std::size_t>(Highest - Lowest + 1)) << "every step from one end to the other";
  for (auto it = rung.begin(); std::next(it) != rung.end(); ++it) {
    const QSize lower = it->second, upper = std::next(it)->second;
    EXPECT_TRUE(lower.width() < upper.width() && lower.height() < upper.height()) << "step " << it->first;
  }
}

// A view sized otherwise (not by the buttons) is a new start.
TEST(ZoomTest, AViewSizedOtherwiseStartsALadderOfItsOwn) {
  ZoomLadder ladder;
  Press("+++", ladder);
  const QSize other(1000, 700);
  const std::vector<QSize> sizes = Press("--++", ladder, other);
  EXPECT_EQ(sizes[0], QSize(833, 583));
  EXPECT_EQ(sizes.back(), other);
  EXPECT_EQ(Press("+", ladder, Start).back(), QSize(664, 500));
}

}  // namespace
