// Qt for Windows is built without Direct2D (see scripts/build-qt-windows),
// and QtGui then has no DirectWrite font engine at all: every font is drawn
// by GDI. The Windows print engine is compiled with a branch for DirectWrite
// font engines all the same, and that branch names one function of the
// missing class. No such engine can exist in this program, so the branch
// never runs; this definition is there for the linker alone.
#include <windows.h>

class QWindowsFontEngineDirectWrite {
 public:
  HFONT createHFONT() const;
};

HFONT QWindowsFontEngineDirectWrite::createHFONT() const {
  return nullptr;
}
