#include "platform/program_style.h"

#include <QtWidgets/qdrawutil.h>

#include <QGroupBox>
#include <QIconEngine>
#include <QPointer>
#include <QStyleOption>
#include <algorithm>

#include "platform/platform.h"

namespace platform {

namespace {

// A standard icon of `style`, made the first time it is drawn or measured.
class LaterIcon : public QIconEngine {
 public:
  LaterIcon(QStyle* style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
      : style_(style), which_(which), direction_(direction) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  // Both in device pixels, as an icon engine gives them.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal /*scale*/) override {
    return Icon().pixmap(size, 1.0, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  QIconEngine* clone() const override { return new LaterIcon(*this); }

 private:
  const QIcon& Icon() {
    if (!made_ && style_ != nullptr) {
      made_ = true;
      // The direction of the moment it was asked for, which picks the
      // arrows' way.
      QStyleOption option;
      option.direction = direction_;
      icon_ = style_->standardIcon(which_, &option);
    }
    return icon_;
  }

  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  Qt::LayoutDirection direction_;
  QIcon icon_;
  bool made_ = false;
};

bool IsFusion(const QStyle* style) {
  // Fusion itself: a style built on it may draw its frames otherwise.
  return style != nullptr && qstrcmp(style->metaObject()->className(), "QFusionStyle") == 0;
}

}  // namespace

ProgramStyle::ProgramStyle() = default;

QIcon ProgramStyle::standardIcon(StandardPixmap standard_icon, const QStyleOption* option,
                                 const QWidget* widget) const {
  if (standard_icon == SP_ToolBarHorizontalExtensionButton ||
      standard_icon == SP_ToolBarVerticalExtensionButton) {
    const Qt::LayoutDirection direction =
        option != nullptr ? option->direction : QGuiApplication::layoutDirection();
    return QIcon(new LaterIcon(baseStyle(), standard_icon, direction));
  }
  return QProxyStyle::standardIcon(standard_icon, option, widget);
}

void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  if (element == PE_FrameGroupBox && DrawGroupBoxFrame(option, painter, widget)) return;
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

bool ProgramStyle::DrawGroupBoxFrame(const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
  if (!group_box_frame_read_) {
    group_box_frame_read_ = true;
    if (IsFusion(baseStyle())) {
      group_box_frame_ = QPixmap::fromImage(ReadPng(
          QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png")));
    }
  }
  if (group_box_frame_.isNull()) return false;
  // Where Fusion puts the frame: below the title, by the height of its text
  // or of a check box, whichever is taller, and 3 pixels more; 3 pixels
  // down in a box with neither.
  constexpr int kBelowTitle = 3;
  int top = kBelowTitle;
  const auto* box = qobject_cast<const QGroupBox*>(widget);
  if (box == nullptr || box->isCheckable() || !box->title().isEmpty()) {
    top += std::max(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                    option->fontMetrics.height());
  }
  constexpr int kEdge = 6;  // the corners of the image, drawn unstretched
  qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0),
                    QMargins(kEdge, kEdge, kEdge, kEdge), group_box_frame_);
  return true;
}

}  // namespace platform
