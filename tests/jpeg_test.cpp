// The JPEG loader and the pictures built into the program.
#include "widgets/jpeg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace {

// An absent resource comes back as an empty array, just like an empty file. Callers that need the
// picture therefore check its size or the decoded image first.
QByteArray Resource(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Encodes with libjpeg itself, so the fixtures owe nothing to the code under test. `pixel`
// gives each pixel's bytes: three for RGB, one for grey.
template <typename Pixel>
QByteArray Encode(int width, int height, int components, Pixel pixel) {
  // The braces zero both structs. The manager must be attached before jpeg_create_compress,
  // because libjpeg reports even its creation errors through info.err, and it must live as long as
  // info. The standard manager ends the process on an error, so Encode has no failure path of its
  // own.
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the output itself and replaces it with a
  // larger one as it grows. The pointer and size are settled only once jpeg_finish_compress has
  // run, so they are not read before that.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so it has to be set first. Quality comes after, or the
  // defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width * components));
  // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own. One row
  // buffer is enough because each row is compressed before the next is filled.
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < width; ++x)
      pixel(x, static_cast<int>(info.next_scanline), &row[static_cast<size_t>(x * components)]);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // QByteArray copies the bytes here, which is why the library's malloc'ed buffer can be freed
  // right after.
  QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  std::free(out);
  return bytes;
}

// The weights add up to 1000, so a grey pixel keeps its value exactly: 90 gives 90. The division
// drops the fraction: (20, 20, 220) sums to 42800 and gives 42.
int Luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

struct Mean {
  double red = 0, green = 0, blue = 0, luma = 0;
};

// Averages each channel over area, which must lie inside the image and must not be empty, as the
// sums are divided by its pixel count. QRect's bottom() and right() are the last row and column
// inside it, hence the <= in both loops.
Mean MeanOf(const QImage& image, QRect area) {
  Mean m;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb c = image.pixel(x, y);
      m.red += qRed(c), m.green += qGreen(c), m.blue += qBlue(c), m.luma += Luma(c);
    }
  const double n = static_cast<double>(area.width()) * area.height();
  return {m.red / n, m.green / n, m.blue / n, m.luma / n};
}

// The expected sizes are the full, half, quarter or eighth scale, whichever is the smallest with
// both sides at least as long as asked. For 752 x 440, a quarter of the background is 480 x 270,
// too small, so half is used. 480 x 271 misses a quarter by one row and also gets half. QSize() is
// -1 x -1 and asks for full size, whereas 0 x 0 is met by the smallest scale.
TEST(JpegTest, DecodesThePicturesToTheSizeAsked) {
  struct Case {
    const char* resource;
    QSize atLeast;
    QSize decoded;
  };
  const std::vector<Case> cases = {
      {":/background.jpg", QSize(), QSize(1920, 1080)},
      {":/background.jpg", QSize(752, 440), QSize(960, 540)},  // as the window shows it
      {":/background.jpg", QSize(0, 0), QSize(240, 135)},
      {":/background.jpg", QSize(240, 135), QSize(240, 135)},  // 1/8 exactly
      {":/background.jpg", QSize(241, 135), QSize(480, 270)},
      {":/background.jpg", QSize(480, 271), QSize(960, 540)},
      {":/background.jpg", QSize(961, 10), QSize(1920, 1080)},
      {":/background.jpg", QSize(4000, 3000), QSize(1920, 1080)},  // never enlarged
      {":/formula.jpg", QSize(), QSize(960, 600)},
      {":/formula.jpg", QSize(480, 300), QSize(480, 300)},
      {":/formula.jpg", QSize(752, 440), QSize(960, 600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.resource) + " at least " + std::to_string(c.atLeast.width()) +
                 " x " + std::to_string(c.atLeast.height()));
    const QByteArray bytes = Resource(c.resource);
    ASSERT_FALSE(bytes.isEmpty()) << "not built into the program";
    const QImage image = DecodeJpeg(bytes, c.atLeast);
    EXPECT_EQ(image.size(), c.decoded);
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
  }
}

// A shown picture has the box's size in the screen's pixels and says how many there are to a
// point; kept in shape, it fits the box and fills one side of it.
TEST(JpegTest, ShownPictureHasItsBoxsSizeInTheScreensPixels) {
  struct Case {
    const char* file;
    QSize box;
    // Multiplies the box to give screen pixels: 752 x 440 at 1.5 is 1128 x 660. With keepAspect,
    // the 960 x 600 formula in a 1504 x 880 box is limited by height: 880 x 1.6 = 1408 wide. In
    // 480 x 400 it is limited by width, which gives 480 x 300.
    qreal pixelRatio;
    bool keepAspect;
    QSize shown;
  };
  const std::vector<Case> cases = {
      {":/background.jpg", QSize(752, 440), 1.0, false, QSize(752, 440)},
      {":/background.jpg", QSize(752, 440), 2.0, false, QSize(1504, 880)},
      {":/background.jpg", QSize(752, 440), 1.5, false, QSize(1128, 660)},
      {":/formula.jpg", QSize(480, 400), 1.0, true, QSize(480, 300)},
      {":/formula.jpg", QSize(752, 440), 2.0, true, QSize(1408, 880)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in " + std::to_string(c.box.width()) + " x " +
                 std::to_string(c.box.height()) + " at " + std::to_string(c.pixelRatio));
    const QImage image = ShownPicture(c.file, c.box, c.pixelRatio, c.keepAspect);
    EXPECT_EQ(image.size(), c.shown);
    EXPECT_EQ(image.devicePixelRatio(), c.pixelRatio);
  }
  // ADD_FAILURE records a failure without throwing by default, so the handler below sees only what
  // ShownPicture throws. The message must name the path.
  try {
    ShownPicture(QStringLiteral(":/no-such-picture.jpg"), QSize(10, 10), 1.0, false);
    ADD_FAILURE() << "a missing picture was shown";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot open :/no-such-picture.jpg");
  }
}

// libjpeg rounds a scaled side up: 33 x 17 at 1/8 is 5 x 3, at 1/4 is 9 x 5.
TEST(JpegTest, ScaledSidesRoundUp) {
  const QByteArray bytes =
      Encode(33, 17, 3, [](int, int, unsigned char* p) { p[0] = p[1] = p[2] = 128; });
  struct Case {
    QSize atLeast;
    QSize decoded;
  };
  // Each request after the first is just past a scale in one side: 6 is wider than 5, 6 rows are
  // more than the 5 at a quarter, and 10 rows more than the 9 at half. One short side is enough to
  // move to the next scale.
  for (const Case& c : std::vector<Case>{{QSize(5, 3), QSize(5, 3)},
                                         {QSize(6, 3), QSize(9, 5)},
                                         {QSize(9, 6), QSize(17, 9)},
                                         {QSize(17, 10), QSize(33, 17)}}) {
    EXPECT_EQ(DecodeJpeg(bytes, c.atLeast).size(), c.decoded)
        << c.atLeast.width() << " x " << c.atLeast.height();
  }
}

// Red, green and blue stripes, then grey: a swapped channel order or a transparent fourth
// byte shows here before it shows on screen.
TEST(JpegTest, KeepsColoursAndIsOpaque) {
  // Stripes are 16 pixels wide, matching the 16 x 16 blocks in which libjpeg's default halved
  // colour sampling works, so neighbouring colours do not mix within a block.
  const QRgb stripes[] = {qRgb(220, 20, 20), qRgb(20, 200, 20), qRgb(20, 20, 220)};
  const QByteArray rgb = Encode(48, 16, 3, [&](int x, int, unsigned char* p) {
    const QRgb c = stripes[x / 16];
    p[0] = static_cast<unsigned char>(qRed(c));
    p[1] = static_cast<unsigned char>(qGreen(c));
    p[2] = static_cast<unsigned char>(qBlue(c));
  });
  const QByteArray grey = Encode(16, 16, 1, [](int, int, unsigned char* p) { *p = 90; });
  for (QSize atLeast : {QSize(), QSize(6, 2)}) {
    const QImage image = DecodeJpeg(rgb, atLeast);
    // The samples sit in the middle of each stripe, away from its edges: x = 8, 24 and 40 at full
    // size, and 1, 3 and 5 when 48 x 16 is decoded to 6 x 2. The tolerance of 12 leaves room for
    // lossy coding.
    const int stripe = image.width() / 3;
    for (int i = 0; i < 3; ++i) {
      const QRgb got = image.pixel(i * stripe + stripe / 2, image.height() / 2);
      EXPECT_NEAR(qRed(got), qRed(stripes[i]), 12) << "stripe " << i;
      EXPECT_NEAR(qGreen(got), qGreen(stripes[i]), 12) << "stripe " << i;
      EXPECT_NEAR(qBlue(got), qBlue(stripes[i]), 12) << "stripe " << i;
    }
    const QImage g = DecodeJpeg(grey, atLeast);
    EXPECT_NEAR(qRed(g.pixel(1, 1)), 90, 3);
    EXPECT_EQ(qRed(g.pixel(1, 1)), qBlue(g.pixel(1, 1)));
    // Format_RGB32 wants 0xff in the top byte of every pixel; pixel() would hide it.
    for (const QImage* im : {&image, &g})
      for (int y = 0; y < im->height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(im->constScanLine(y));
        for (int x = 0; x < im->width(); ++x) ASSERT_EQ(qAlpha(line[x]), 255) << x << "," << y;
      }
  }
}

TEST(JpegTest, FormulaIsBlackOnWhite) {
  for (QSize atLeast : {QSize(), QSize(480, 300)}) {
    const QImage image = DecodeJpeg(Resource(":/formula.jpg"), atLeast);
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
      EXPECT_GE(Luma(image.pixel(corner)), 245) << corner.x() << "," << corner.y();
    // The middle band holds the word and the rows of the arrays: many dark pixels, some black,
    // and no colour.
    int dark = 0, darkest = 255, mostColour = 0;
    for (int y = h / 4; y < h * 3 / 4; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb c = image.pixel(x, y);
        dark += Luma(c) < 100;
        darkest = std::min(darkest, Luma(c));
        mostColour =
            std::max({mostColour, std::abs(qRed(c) - qBlue(c)), std::abs(qRed(c) - qGreen(c))});
      }
    // The band is half the picture's height, so this asks for more than 0.5% of its pixels to be
    // dark: 1440 of them at 960 x 600, 360 at 480 x 300.
    EXPECT_GT(dark, w * h / 400);
    EXPECT_LT(darkest, 40);
    EXPECT_LT(mostColour, 24);
  }
}

TEST(JpegTest, BackgroundIsBlueAndLightUnderTheTitle) {
  const QImage image = DecodeJpeg(Resource(":/background.jpg"), QSize(752, 440));
  // The rectangles below are in pixels of this decoded size, so another size would measure the
  // wrong areas.
  ASSERT_EQ(image.size(), QSize(960, 540));
  const Mean all = MeanOf(image, image.rect());
  EXPECT_GT(all.blue, all.red + 25);
  EXPECT_GT(all.blue, all.green + 10);
  // The night sky over the left half is dark.
  EXPECT_LT(MeanOf(image, QRect(0, 0, 300, 100)).luma, 70);
  // The black title sits at x 520-741, y 0-22 of the 752 x 440 window.
  const QRect title(520 * 960 / 752, 0, 221 * 960 / 752, 23 * 540 / 440);
  // Scaled by 960/752 and 540/440 with fractions dropped, the title's area starts at x = 663 and
  // is 282 x 28 pixels. It must be light enough for black text to be readable.
  EXPECT_GT(MeanOf(image, title).luma, 120);
}

// Half-size decoding shows the same picture as a full decode halved.
TEST(JpegTest, HalfSizeMatchesFullSizeHalved) {
  const QByteArray bytes = Resource(":/background.jpg");
  const QImage full = DecodeJpeg(bytes);
  const QImage half = DecodeJpeg(bytes, QSize(960, 540));
  // Exact halves keep every 2 x 2 block read below inside the full picture.
  ASSERT_EQ(half.size(), full.size() / 2);
  long long diff = 0;
  for (int y = 0; y < half.height(); ++y)
    for (int x = 0; x < half.width(); ++x) {
      int sum = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) sum += Luma(full.pixel(2 * x + dx, 2 * y + dy));
      diff += std::abs(sum / 4 - Luma(half.pixel(x, y)));
    }
  // Lossy scaling never matches pixel for pixel, so the limit is on the mean brightness
  // difference, under 4 levels of 255.
  EXPECT_LT(static_cast<double>(diff) / (half.width() * half.height()), 4.0);
}

// Tries both full and scaled decoding, and requires an Exception whose message has the JPEG prefix
// and some text after it. Failures are recorded without stopping, so the remaining inputs still
// run.
void ExpectRejected(const QByteArray& bytes, const std::string& what) {
  SCOPED_TRACE(what);
  for (QSize atLeast : {QSize(), QSize(100, 100)}) {
    try {
      DecodeJpeg(bytes, atLeast);
      ADD_FAILURE() << "decoded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().rfind("JPEG error: ", 0), 0u) << e.Message();
      EXPECT_GT(e.Message().size(), std::string("JPEG error: ").size());
    }
  }
}

TEST(JpegTest, RejectsWhatIsNoWholeJpeg) {
  const QByteArray formula = Resource(":/formula.jpg");
  // The cuts below rely on this length: left(600) on a shorter file would return it whole, and it
  // would decode.
  ASSERT_GT(formula.size(), 4000);
  QByteArray strayMarker = formula;
  // Inside coded picture data, a literal 0xff is followed by a zero byte, so 0xff 0xd0 is read as
  // a marker.
  strayMarker[formula.size() / 2] = '\xff';
  strayMarker[formula.size() / 2 + 1] = '\xd0';  // a restart marker where there are none
  QByteArray lossless = formula;
  // 0xff 0xc0 starts a baseline frame header, and changing its second byte to 0xc3 declares a
  // lossless one. indexOf gives -1 when nothing is found, so the check keeps the write below off
  // the first byte.
  const int sof = static_cast<int>(lossless.indexOf("\xff\xc0"));
  ASSERT_GT(sof, 0);
  lossless[sof + 1] = '\xc3';
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // libjpeg by itself only warns about data that ends early and supplies an end marker, so the
  // truncated cases pass only if the loader treats such warnings as errors.
  const std::vector<Case> cases = {
      {"empty", QByteArray()},
      {"text", QByteArray("Calculul determinantilor")},
      {"a PNG", Resource(":/icons/hicolor/32x32/apps/determinanti.png")},
      {"only the start marker", formula.left(2)},
      {"headers without picture data", formula.left(600)},
      {"half the file", formula.left(formula.size() / 2)},
      {"without its end marker", formula.left(formula.size() - 2)},
      {"a stray marker", strayMarker},
      {"an unsupported coding process", lossless},
  };
  for (const Case& c : cases) ExpectRejected(c.bytes, c.what);
  // A cut anywhere fails, never a grey-filled picture.
  for (qsizetype cut = 0; cut < formula.size(); cut += 1013)
    ExpectRejected(formula.left(cut), "cut at " + std::to_string(cut));
  // Nothing is left over from a failure.
  EXPECT_EQ(DecodeJpeg(formula).size(), QSize(960, 600));
}

}  // namespace
