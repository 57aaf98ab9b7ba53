#include "widgets/jpeg.h"

// clang-format off
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
// clang-format on

#include <QFile>
#include <QSizeF>
#include <string>

#include "platform/exceptions.h"

#if !defined(JCS_ALPHA_EXTENSIONS)
#error "The JPEG loader needs libjpeg-turbo's colour spaces with an opaque fourth byte."
#endif

namespace {

// QImage::Format_RGB32 is the 32-bit word 0xffRRGGBB in the machine's byte order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_ARGB;
#endif

// libjpeg's default error handler prints and calls exit(). Ours jumps back to Decode, because
// a C++ exception must not unwind through libjpeg's C frames; DecodeJpeg throws after the jump.
struct ErrorManager {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

extern "C" void JumpOnError(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, err->message);
  std::longjmp(err->jump, 1);
}

// libjpeg only warns about a file that ends early or has damaged entropy data, and fills the
// rest of the picture with grey. For our pictures either means a broken build, so a warning
// fails the decode as well; trace messages (level > 0) are ignored.
extern "C" void JumpOnWarning(j_common_ptr info, int level) {
  if (level < 0) JumpOnError(info);
}

// Picks the smallest scale 1/8, 1/4, 1/2 whose output still covers `atLeast`, else 1/1.
void ChooseScale(j_decompress_ptr info, QSize atLeast) {
  info->scale_num = 1;
  info->scale_denom = 1;
  if (!atLeast.isValid()) return;
  for (unsigned denom : {8u, 4u, 2u}) {
    info->scale_denom = denom;
    jpeg_calc_output_dimensions(info);
    if (static_cast<long long>(info->output_width) >= atLeast.width() &&
        static_cast<long long>(info->output_height) >= atLeast.height())
      return;
  }
  info->scale_denom = 1;
}

// Everything that a jump can skip lives in the caller (`info`, `err`, `image`): between setjmp
// and longjmp this frame changes no local of its own, and no C++ object with a destructor is
// alive in the frames the jump leaves.
bool Decode(j_decompress_ptr info, ErrorManager* err, const QByteArray* bytes, QSize atLeast,
            QImage* image) {
  if (setjmp(err->jump) != 0) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_create_decompress(info);
  jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes->constData()),
               static_cast<unsigned long>(bytes->size()));
  jpeg_read_header(info, TRUE);
  info->out_color_space = kRgb32;
  ChooseScale(info, atLeast);
  jpeg_start_decompress(info);
  *image = QImage(static_cast<int>(info->output_width), static_cast<int>(info->output_height),
                  QImage::Format_RGB32);
  if (image->isNull()) {
    std::snprintf(err->message, sizeof err->message, "Not enough memory for a %u x %u picture",
                  info->output_width, info->output_height);
    jpeg_destroy_decompress(info);
    return false;
  }
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = image->scanLine(static_cast<int>(info->output_scanline));
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  return true;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& bytes, QSize atLeast) {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JumpOnError;
  err.mgr.emit_message = JumpOnWarning;
  QImage image;
  if (!Decode(&info, &err, &bytes, atLeast, &image))
    throw Exception(std::string("JPEG error: ") + err.message);
  return image;
}

QImage ShownPicture(const QString& file, QSize box, qreal pixelRatio, bool keepAspect) {
  QFile opened(file);
  if (!opened.open(QIODevice::ReadOnly)) throw Exception("Cannot open " + file.toStdString());
  const QSize device = (QSizeF(box) * pixelRatio).toSize();
  QImage decoded = DecodeJpeg(opened.readAll(), device);
  const QSize target = keepAspect ? decoded.size().scaled(device, Qt::KeepAspectRatio) : device;
  QImage shown = decoded.size() == target
                     ? decoded
                     : decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  shown.setDevicePixelRatio(pixelRatio);
  return shown;
}
