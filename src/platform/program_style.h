// The style the program's windows are drawn in: the one Qt would choose
// anyway (the desktop's, or the one named by -style), except for how it
// comes by two images of the card window.
//
// Qt reads an image file by asking every image format plugin whether it
// knows the file, and so loads them all, libjpeg with them: some
// milliseconds and half a megabyte at every start, for a window that shows
// no image beyond two PNG files. Here those two are had without the plugins:
// - the menu bar's overflow button, shown only when the menus do not fit,
//   gets its icon when it is first drawn, not when the menu bar is made;
// - the Fusion style's group box frame, an image of its own, is read as the
//   PNG it is and drawn where Fusion draws it.
#pragma once

#include <QPixmap>
#include <QProxyStyle>

namespace platform {

class ProgramStyle : public QProxyStyle {
 public:
  ProgramStyle();

  QIcon standardIcon(StandardPixmap standard_icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  bool DrawGroupBoxFrame(const QStyleOption* option, QPainter* painter,
                         const QWidget* widget) const;

  // Fusion's group box frame, read when the first group box is drawn; null
  // until then, and for a style other than Fusion.
  mutable QPixmap group_box_frame_;
  mutable bool group_box_frame_read_ = false;
};

}  // namespace platform
