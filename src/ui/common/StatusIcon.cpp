/*
 * Paints the icons as vector shapes whose coordinates are fractions of a square, so one drawing
 * serves different sizes. The pixmap function prepares a transparent canvas and picks the painter
 * routine for the kind; icon() and label() both get their images from it. The check and cross rely
 * on the pen set beforehand, while the other shapes set their own pen and brush.
 */
#include "ui/common/StatusIcon.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace brevlon {
namespace {

void paint_check(QPainter& p, const QRectF& r) {
    QPainterPath path;
    // Three points given as fractions of the square: at size 100 the stroke runs from (27, 52)
    // down to (44, 68) and up to (74, 34).
    path.moveTo(r.left() + r.width() * 0.27, r.top() + r.height() * 0.52);
    path.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.68);
    path.lineTo(r.left() + r.width() * 0.74, r.top() + r.height() * 0.34);
    p.drawPath(path);
}

void paint_cross(QPainter& p, const QRectF& r) {
    const qreal a = 0.32, b = 0.68;
    p.drawLine(QPointF(r.left() + r.width() * a, r.top() + r.height() * a),
               QPointF(r.left() + r.width() * b, r.top() + r.height() * b));
    p.drawLine(QPointF(r.left() + r.width() * b, r.top() + r.height() * a),
               QPointF(r.left() + r.width() * a, r.top() + r.height() * b));
}

void paint_warning(QPainter& p, const QRectF& r, qreal stroke) {
    QPainterPath triangle;
    triangle.moveTo(r.center().x(), r.top() + r.height() * 0.06);
    triangle.lineTo(r.right() - r.width() * 0.04, r.bottom() - r.height() * 0.08);
    triangle.lineTo(r.left() + r.width() * 0.04, r.bottom() - r.height() * 0.08);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf3, 0x9c, 0x12));
    p.drawPath(triangle);
    // The white mark goes on after the fill, or the triangle would cover it. The round cap also
    // turns the single point below into a dot as wide as the stroke.
    p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.36),
               QPointF(r.center().x(), r.top() + r.height() * 0.64));
    p.drawPoint(QPointF(r.center().x(), r.top() + r.height() * 0.78));
}

void paint_eye(QPainter& p, const QRectF& r, qreal stroke) {
    const QColor ink(0x7f, 0x8c, 0x8d); // readable on light and dark backgrounds
    QPainterPath outline;
    // Both lids are curves between the same two corners on this line, one pulled up and one pulled
    // down, so they close into an outline.
    const qreal mid = r.center().y();
    outline.moveTo(r.left() + r.width() * 0.06, mid);
    outline.quadTo(r.center().x(), r.top() + r.height() * 0.1, r.right() - r.width() * 0.06, mid);
    outline.quadTo(r.center().x(), r.bottom() - r.height() * 0.1, r.left() + r.width() * 0.06, mid);
    p.setPen(QPen(ink, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(r.center(), r.width() * 0.14, r.width() * 0.14);
}

void paint_chart(QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(0x34, 0x98, 0xdb), QColor(0x27, 0xae, 0x60), QColor(0xf3, 0x9c, 0x12)};
    const qreal heights[] = {0.45, 0.75, 0.3};
    // Three bars of 0.22 and two gaps of 0.07 fill 0.8 of the width, which leaves 0.1 free on each
    // side. Changing the bar count or either width needs this sum redone.
    const qreal bar = r.width() * 0.22;
    for (int i = 0; i < 3; ++i) {
        const qreal left = r.left() + r.width() * 0.1 + i * (bar + r.width() * 0.07);
        const qreal top = r.bottom() - r.height() * 0.1 - r.height() * heights[i];
        p.setBrush(colours[i]);
        p.drawRoundedRect(QRectF(left, top, bar, r.bottom() - r.height() * 0.1 - top), bar * 0.15, bar * 0.15);
    }
}

} // namespace

QPixmap StatusIcon::pixmap(Kind kind, int size, qreal device_pixel_ratio) {
    QPixmap pixmap(QSize(size, size) * device_pixel_ratio);
    // Must be set before the painter opens, so that drawing uses logical units: size 16 at ratio
    // 1.5 has 24 device pixels a side but is still painted as 0 to 16.
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size, size);
    // The lower limit keeps small icons legible: size 10 gets 1.5 instead of 1.0, while size 32
    // gets 3.2.
    const qreal stroke = std::max(1.5, size * 0.1);
    switch (kind) {
    case Kind::SUCCESS:
    case Kind::ERROR:
        p.setPen(Qt::NoPen);
        p.setBrush(kind == Kind::SUCCESS ? QColor(0x27, 0xae, 0x60) : QColor(0xe7, 0x4c, 0x3c));
        // Inset by one unit so that the smoothed edge of the disc is not cut off at the border.
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (kind == Kind::SUCCESS)
            paint_check(p, r);
        else
            paint_cross(p, r);
        break;
    case Kind::WARNING:
        paint_warning(p, r, stroke);
        break;
    case Kind::PREVIEW:
        paint_eye(p, r, std::max(1.2, size * 0.08));
        break;
    case Kind::CHART:
        paint_chart(p, r);
        break;
    }
    return pixmap;
}

QIcon StatusIcon::icon(Kind kind) {
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(pixmap(kind, size));
    return icon;
}

QString StatusIcon::accessible_name(Kind kind) {
    switch (kind) {
    case Kind::SUCCESS:
        return QStringLiteral("Success");
    case Kind::WARNING:
        return QStringLiteral("Warning");
    case Kind::ERROR:
        return QStringLiteral("Error");
    case Kind::PREVIEW:
        return QStringLiteral("Preview");
    case Kind::CHART:
        return QStringLiteral("Chart");
    }
    // Reached only by a value outside the enumerators; a new kind needs its own case above and in
    // pixmap().
    return QString();
}

QLabel* StatusIcon::label(Kind kind, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Without a parent there is no screen to ask, so the pixmap is drawn at ratio 1, and the
    // caller then owns the label.
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    label->setPixmap(pixmap(kind, size, ratio));
    label->setFixedSize(size, size);
    label->setAccessibleName(accessible_name(kind));
    return label;
}

} // namespace brevlon
