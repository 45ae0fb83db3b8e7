// ReaderWarnings.h - what Qt's image readers say while a picture is read, and
// which of the JPEG reader's warnings tell of damage. No GL.
//
// Qt's JPEG reader repairs damaged data (filling the rest of the picture with
// grey) and tells of it only in a warning on the logging category
// qt.gui.imageio.jpeg, in the words of libjpeg; the picture decoder keeps
// those warnings and refuses a picture whose reader warned of damage.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Image {

// One warning of the JPEG reader: a part of its text, and whether it tells
// of data the reader filled in.
struct JpegWarning {
  const char* text;
  bool damage;
};

// Read in order; the first row whose text a warning contains decides, and a
// warning no row names is harmless. The reader also warns of things it reads
// past unharmed, so those come before the rows they would otherwise meet.
inline constexpr std::array<JpegWarning, 6> JpegWarnings{{
    {"extraneous bytes before marker", false},  // stray bytes skipped between segments
    {"bad ICC marker", false},                  // a colour profile left out
    {"unknown JFIF revision number", false},
    // The rest of libjpeg's "Corrupt JPEG data: ...": the data ended inside
    // a segment, a bad Huffman or arithmetic code, a marker where a restart
    // marker belongs.
    {"Corrupt JPEG data", true},
    {"Premature end of JPEG file", true},
    {"Inconsistent progression sequence", true},  // a scan of a progressive picture missing or repeated
}};

// The first of `warnings` that tells of damage, by JpegWarnings; empty when
// none does.
std::string FirstDamage(const std::vector<std::string>& warnings);

// While one exists, the messages Qt gives on this thread are kept here
// instead of printed: the image readers' warnings, which are switched on
// whatever the logging rules say, so rules cannot hide damage, and those of
// the image code the readers call (QImage's, on the default category), which
// would otherwise be stray lines on standard error. Messages on other
// threads go on to the message handler that was installed before. Within
// one thread the latest made keeps them.
//
// Qt's message handler and logging filter belong to the whole process: the
// first ReaderWarnings alive installs both, the ones after it on any thread
// only count, and the last to go puts back what the first found, unless the
// program has installed another since.
class ReaderWarnings {
 public:
  ReaderWarnings();
  ~ReaderWarnings();
  ReaderWarnings(const ReaderWarnings&) = delete;
  ReaderWarnings& operator=(const ReaderWarnings&) = delete;

  const std::vector<std::string>& heard() const { return heard_; }
  // The last word heard, for a picture the readers could not decode; empty
  // when nothing was said.
  std::string last() const { return heard_.empty() ? std::string() : heard_.back(); }
  std::string damage() const { return FirstDamage(heard_); }

 private:
  std::vector<std::string>* outer_;  // what kept this thread's warnings before
  std::vector<std::string> heard_;
};

}  // namespace Image
