// The window's pictures are JPEG files decoded by libjpeg, which can scale by 1/2, 1/4 or 1/8
// while it decodes: a picture shown smaller than it is stored need not be decoded in full.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Decodes `bytes` into a QImage::Format_RGB32 image. With a valid `atLeast` the picture is
// decoded at the smallest of 1/8, 1/4, 1/2 and 1 of its size that is still at least `atLeast`
// in both dimensions: 1920 x 1080 shown at 752 x 440 decodes at 1/2, 960 x 540; asked for
// 2000 x 100 it decodes in full. Raises Exception for anything libjpeg cannot decode completely,
// a truncated file included.
QImage DecodeJpeg(const QByteArray& bytes, QSize atLeast = QSize());
