// KeyTable.cpp - the window's keys and mouse actions, and the texts made
// from them.
#include "app/KeyTable.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <cstddef>
#include <sstream>

namespace Form1 {
namespace {

// Holds the window's keys and mouse actions as one compile-time table and turns it into plain text
// in two columns, roff source with man macros, and a modal help dialog. KeyActions hands out the
// rows themselves; the other functions walk them in table order, so a row added, moved or reworded
// here changes each form without further edits. The rows only describe: nothing below binds a key
// to an action, so a changed binding needs its row changed too.
constexpr std::array Table{
    KeyAction{"Up, Down", "forward, back along the line of sight"},
    KeyAction{"Left, Right", "a level step sideways"},
    KeyAction{"Page Up, Page Down",
              "rise, sink; over imported data with Fix height on, raise or lower the height it holds"},
    KeyAction{"keypad 8, 2, 4, 6", "north, south, west, east on the map, whatever the heading"},
    KeyAction{"right Shift", "held: everything five times faster"},
    KeyAction{"-, +", "over imported data: halve, double the flying speed (also = and the keypad's - and +)"},
    KeyAction{"E, Shift+E",
              "over imported data: the vertical exaggeration a step up, down (x0.5, x1, x2, x3, x5, x10 of the "
              "heights as imported)"},
    KeyAction{"mouse over the view", "with no button held, the pointer sets the heading and the pitch"},
    KeyAction{"mouse, a button held", "nothing: the pointer moves without turning"},
    KeyAction{"map: click or drag", "moves the eye to that place on the map, at its present height"},
    KeyAction{"W", "speak where you are: the place, the height above sea level and above the ground, the heading"},
    KeyAction{"Home", "back to the start view of the data in use"},
    KeyAction{"Ctrl+G",
              "go to a place: latitude and longitude, or map coordinates, over imported data; the map position "
              "over the default landscape"},
    KeyAction{"Ctrl+O", "open a data folder or an elevation raster, loaded in place"},
    KeyAction{"drop on the window", "a data folder or an elevation raster, loaded in place"},
    KeyAction{"Ctrl+S", "save a picture of the view, as a PNG, into your pictures folder"},
    KeyAction{"F1", "this list of keys"},
};

// The action text starts at column 26, which leaves it 79 - 26 = 53 characters a line.
constexpr std::size_t KeysColumn = 26, TextWidth = 79;

// `text` wrapped into lines of at most `width` characters, each but the
// first indented by `indent` spaces.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t width) {
  // Reading word by word folds any run of blanks or line breaks into one space; an empty text
  // gives an empty result.
  std::istringstream words(text);
  std::string out, line, word;
  while (words >> word) {
    // The first line is measured with the indent too, because the caller has already filled those
    // columns. With indent 26 and width 79, a line of 50 characters still takes a word of 2 (26 +
    // 50 + 1 + 2 = 79) but not one of 3. An empty line never breaks, so a word too long for the
    // width goes in whole.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

// Roff takes a hyphen for a hyphen; a minus sign is escaped.
std::string RoffText(const std::string& text) {
  std::string out;
  // "-, +" becomes "\-, +"; other characters pass unchanged, so a new row must not bring in a
  // backslash or start with a period, which roff reads as its own.
  for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

}  // namespace

// The span points into static storage, so it stays valid for the whole run.
std::span<const KeyAction> KeyActions() { return Table; }

std::string KeyTableText() {
  std::string text;
  for (const KeyAction& key : Table) {
    // With the two leading blanks and at least two before the action, up to 22 characters of keys
    // share the action's line.
    std::string line = std::string("  ") + key.keys;
    // Keys too long for their column stand on a line of their own.
    if (line.size() + 2 > KeysColumn) line += "\n";
    // After a line break the 26 blanks are added behind it, so the action starts in the same
    // column either way. "Up, Down" makes 10 characters and is filled up to 26.
    line.resize(line.back() == '\n' ? line.size() + KeysColumn : KeysColumn, ' ');
    text += line + Wrapped(key.action, KeysColumn, TextWidth) + "\n";
  }
  return text;
}

std::string KeyTableRoff() {
  std::string text;
  // .TP takes the next line, the keys in bold, as the tag and the line after it as the indented
  // text.
  for (const KeyAction& key : Table) text += ".TP\n.B " + RoffText(key.keys) + "\n" + RoffText(key.action) + "\n";
  return text;
}

void ShowKeyHelp(QWidget* parent) {
  // The dialog lives on the stack and owns the widgets below; exec blocks until it is closed, and
  // they all go with it on return.
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("KeyHelp"));
  dialog.setWindowTitle(QStringLiteral("Quarvel keys"));
  auto* table = new QTableWidget(static_cast<int>(Table.size()), 2, &dialog);
  table->setObjectName(QStringLiteral("KeyTable"));
  table->setAccessibleName(QStringLiteral("Keys"));
  table->setAccessibleDescription(QStringLiteral("every key and mouse action, with what it does"));
  table->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("What it does")});
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setWordWrap(true);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  for (int row = 0; row < table->rowCount(); ++row) {
    const KeyAction& key = Table[static_cast<std::size_t>(row)];
    table->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(key.keys)));
    table->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(key.action)));
  }
  table->resizeColumnToContents(0);
  // Rows come after the column: with word wrap on, a row's height depends on the column widths.
  table->resizeRowsToContents();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // Close has the reject role, so the button box reports it as rejected, not as accepted.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(table);
  layout->addWidget(buttons);
  constexpr int Width = 720, Height = 520;
  dialog.resize(Width, Height);
  table->setFocus();
  dialog.exec();  // Escape rejects it
}

}  // namespace Form1
