// The window's pictures are JPEG files decoded by libjpeg, which can scale by 1/2, 1/4 or 1/8
// while it decodes: a picture shown smaller than it is stored need not be decoded in full.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes `bytes` into a QImage::Format_RGB32 image. With a valid `atLeast` the picture is
// decoded at the smallest of 1/8, 1/4, 1/2 and 1 of its size that is still at least `atLeast`
// in both dimensions: 1920 x 1080 shown at 752 x 440 decodes at 1/2, 960 x 540; asked for
// 2000 x 100 it decodes in full. Raises Exception for anything libjpeg cannot decode completely,
// a truncated file included.
QImage DecodeJpeg(const QByteArray& bytes, QSize atLeast = QSize());

// A picture file (a built-in one by its resource name) decoded and scaled once to the size
// its box shows it at on this screen's pixels, so that painting it scales nothing; with
// keepAspect, scaled to fit the box with its shape kept. Decoding starts no larger than that
// (the 1920 x 1080 background shown at 752 x 440 comes out 960 x 540 before the scaling).
// Raises Exception for a file that cannot be opened or decoded.
QImage ShownPicture(const QString& file, QSize box, qreal pixelRatio, bool keepAspect);
