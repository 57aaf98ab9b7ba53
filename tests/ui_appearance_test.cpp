// What a screen reader, a small or HiDPI screen and a dark palette make of the window: the
// names and roles the accessibility tree reads, where the focus goes, the window's place on
// the screen, the contrast of every text, and the focus frame.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/determinant.h"
#include "numtext/numtext.h"
#include "tests/window_fixture.h"
#include "ui/Unit1.h"
#include "widgets/appearance.h"
#include "widgets/application.h"
#include "widgets/canvas.h"
#include "widgets/contrast.h"
#include "widgets/dialogs.h"
#include "widgets/grid.h"

namespace {

// What readable means here, as figures of their own rather than the program's constants: text
// reaches 4.5:1 against what it is drawn on, a focus frame 3:1.
constexpr double kTextNeeds = 4.5;
constexpr double kFrameNeeds = 3.0;

// A dark palette of the usual kind: light text on dark grey, a blue highlight with dark text.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::Light, window.lighter(150));
  p.setColor(QPalette::Midlight, window.lighter(125));
  p.setColor(QPalette::Mid, window.darker(150));
  p.setColor(QPalette::Dark, window.darker(200));
  p.setColor(QPalette::Shadow, Qt::black);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
  p.setColor(QPalette::Disabled, QPalette::Base, window);
  return p;
}

struct NamedPalette {
  const char* name;
  std::function<QPalette()> make;
};

const std::vector<NamedPalette>& Palettes() {
  static const std::vector<NamedPalette> palettes = {
      {"light", [] { return QApplication::style()->standardPalette(); }},
      {"dark", DarkPalette},
  };
  return palettes;
}

class Appearance : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Activate();
  }

  void TearDown() override {
    WindowTest::TearDown();
    QApplication::setPalette(QApplication::style()->standardPalette());
  }

  // The focus frame and the focus go only to an active window.
  void Activate() {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  // A new window made under the application's palette as it stands, as the program's is.
  void Reopen() {
    form.reset();
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Activate();
  }

  void ComputeOrder3() {
    Compute(3, {"1", "2", "3", "4", "5", "6", "7", "8", "10"});
    ASSERT_EQ(form->LabeledEdit3->text(), QStringLiteral("-3"));
  }

  static QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
  }
};

// ---- What the accessibility tree reads

TEST_F(Appearance, OrderBoxIsNamedByItsLabelAndGivesThePickedOrderAsItsValue) {
  EnterOrder(3);

  QAccessibleInterface* box = Accessible(form->ComboBox1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->role(), QAccessible::ComboBox);
  EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Ordinul determinantului n="));
  EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("3"));
  EXPECT_EQ(form->Label5->buddy(), form->ComboBox1);

  bool labelled = false;
  for (const auto& relation : box->relations(QAccessible::Label))
    labelled = labelled || relation.first->object() == form->Label5;
  EXPECT_TRUE(labelled);

  // The field a reader types into is the box's child, with the order as its text.
  ASSERT_EQ(box->childCount(), 2);
  QAccessibleInterface* field = box->child(1);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->role(), QAccessible::EditableText);
  EXPECT_EQ(field->textInterface()->text(0, field->textInterface()->characterCount()),
            QStringLiteral("3"));
  EXPECT_EQ(box->indexOfChild(field), 1);
  EXPECT_EQ(field->parent()->object(), form->ComboBox1);
}

// A reader finds the grid's cells as a table's, row by row, each named by its text; the
// current cell claims the focus only while the grid has it, so one object claims it at a time.
TEST_F(Appearance, TheGridsCurrentCellClaimsTheFocusOnlyWhileTheGridHasIt) {
  EnterOrder(2);
  Fill({{"1", "2"}, {"3", "4"}});
  TStringGrid* grid = form->StringGrid1;
  QAccessibleInterface* table = Accessible(grid);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->tableInterface(), nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  EXPECT_EQ(table->childCount(), 4);
  QAccessibleInterface* cell = table->tableInterface()->cellAt(1, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("3"));
  EXPECT_EQ(table->child(2), cell);
  EXPECT_EQ(table->indexOfChild(cell), 2);
  EXPECT_EQ(
      cell->rect(),
      QRect(grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(1, 0)).topLeft()),
            grid->visualRect(grid->model()->index(1, 0)).size()));
  grid->setFocus();
  grid->setCurrentCell(1, 0);
  struct Case {
    const char* name;
    QWidget* focus;
    bool cellFocused;
  };
  for (const Case& c : std::vector<Case>{{"the grid", grid, true},
                                         {"the order box", form->ComboBox1, false},
                                         {"the button", form->Button7, false},
                                         {"the grid again", grid, true}}) {
    c.focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), c.focus->focusProxy() ? c.focus->focusProxy() : c.focus)
        << c.name;
    int focusedCells = 0;
    for (int i = 0; i < table->childCount(); ++i) focusedCells += table->child(i)->state().focused;
    EXPECT_EQ(cell->state().focused, c.cellFocused) << c.name;
    EXPECT_EQ(focusedCells, c.cellFocused ? 1 : 0) << c.name;
  }
  // A grid of another size has cells of that size.
  PickOrder(3);
  EXPECT_EQ(table->childCount(), 9);
  EXPECT_EQ(table->tableInterface()->cellAt(2, 2)->text(QAccessible::Name), QString());
}

TEST_F(Appearance, FormulaIsAnImageWhoseDescriptionReadsTheExpansion) {
  form->Descriereametodei1->trigger();
  QAccessibleInterface* picture = Accessible(form->Image1);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->role(), QAccessible::Graphic);
  EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Formula de calcul"));
  const QString description = picture->text(QAccessible::Description);
  for (const char* part :
       {"Determinantul de ordin n", "suma dupa j, de la 1 la n", "(-1) la puterea 1+j", "a1j",
        "det A1j", "unde A1j este matricea care ramane",
        "eliminarea primei linii si a coloanei j"}) {
    EXPECT_TRUE(description.contains(QString::fromLatin1(part))) << part;
  }
  EXPECT_EQ(Accessible(form->Image2)->role(), QAccessible::Graphic);
}

// Each command that builds a screen hands the focus to where the user goes on: the reader
// then reads that control (or the page's text) without a search.
TEST_F(Appearance, EachScreenCommandGivesTheFocusToItsFirstControl) {
  ComputeOrder3();
  struct Case {
    QAction* command;
    QWidget* focus;
  };
  // The save commands first: the other screens grey them.
  for (const Case& c : std::vector<Case>{{form->Salveazdateinfiier1, form->ShellTreeView2},
                                         {form->Salveazrezultatul1, form->ShellTreeView2},
                                         {form->Descriereametodei1, form->StaticText1},
                                         {form->Utilizareaaplicatiei1, form->StaticText2},
                                         {form->Incarcdatedinfisier1, form->ShellTreeView1},
                                         {form->Introduceredate1, form->ComboBox1}}) {
    ASSERT_TRUE(c.command->isEnabled()) << Utf8(c.command->objectName());
    c.command->trigger();
    QWidget* focus = QApplication::focusWidget();
    if (focus == form->ComboBox1->lineEdit()) focus = form->ComboBox1;
    EXPECT_EQ(focus, c.focus) << Utf8(c.command->objectName()) << " gave it to "
                              << (focus ? Utf8(focus->objectName()) : "nothing");
  }
  // A folder chosen on a save screen: the path field, where the folder is read out.
  ComputeOrder3();
  form->Salveazrezultatul1->trigger();
  form->ShellTreeView2->SelectFolder(QDir::homePath().toStdString());
  emit form->ShellTreeView2->DblClick();
  EXPECT_EQ(QApplication::focusWidget(), form->LabeledEdit1);
}

// ---- The window on the screen

TEST(Placement, KeepsTheDrawnPlaceWhereTheWindowFitsAndMovesItTheLeastWhereItDoesNot) {
  struct Case {
    const char* what;
    QRect frame;
    QRect available;
    QRect placed;
  };
  const QRect drawn(277, 118, 760, 494);
  for (const Case& c : std::vector<Case>{
           {"fits", drawn, {0, 0, 1280, 1024}, drawn},
           {"fits exactly", drawn, {0, 0, 1037, 612}, drawn},
           {"1024 x 600: 13 px left, 12 px up", drawn, {0, 0, 1024, 600}, {264, 106, 760, 494}},
           {"1366 x 768 at 150 %: 911 x 512 less a 27 px panel",
            drawn,
            {0, 27, 911, 485},
            {151, 27, 760, 485}},
           {"larger both ways: cut to the area at its corner",
            drawn,
            {0, 0, 640, 480},
            {0, 0, 640, 480}},
           {"a second screen to the right", drawn, {1280, 0, 1024, 768}, {1280, 118, 760, 494}},
           {"above and left of the area",
            {-50, -20, 760, 494},
            {0, 0, 1280, 1024},
            {0, 0, 760, 494}},
       }) {
    EXPECT_EQ(PlacedOnScreen(c.frame, c.available), c.placed) << c.what;
  }
}

// The test's screen is 800 x 600: the window keeps its top and moves left just enough.
TEST_F(Appearance, WindowOnASmallScreenMovesTheLeastThatShowsItWhole) {
  const QRect available = form->screen()->availableGeometry();
  ASSERT_LT(available.width(), 277 + form->width()) << "the test needs a screen narrower "
                                                       "than the window's drawn place";
  const QRect f = form->frameGeometry();
  EXPECT_TRUE(available.contains(f))
      << f.x() << "," << f.y() << " " << f.width() << "x" << f.height() << " in "
      << available.width() << "x" << available.height();
  EXPECT_EQ(form->y(), 118);
  EXPECT_EQ(form->frameGeometry().right(), available.right());
}

// ---- Palettes

// The role pairs each kind of control draws its text with.
struct TextRoles {
  QPalette::ColorRole text;
  QPalette::ColorRole background;
};

TextRoles RolesOf(const QWidget* control) {
  if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control) ||
      qobject_cast<const QAbstractItemView*>(control))
    return {QPalette::Text, QPalette::Base};
  if (qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QMenuBar*>(control))
    return {QPalette::ButtonText, QPalette::Button};
  return {QPalette::WindowText, QPalette::Window};
}

// The mean colour of what a widget shows in area (its own coordinates).
QColor MeanShown(QWidget* widget, const QRect& area) {
  const QImage shot = widget->grab(area).toImage();
  double red = 0, green = 0, blue = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      red += c.redF();
      green += c.greenF();
      blue += c.blueF();
    }
  }
  const double n = static_cast<double>(shot.width()) * shot.height();
  return QColor::fromRgbF(static_cast<float>(red / n), static_cast<float>(green / n),
                          static_cast<float>(blue / n));
}

// The start screen's title stands on the background picture: it reaches 4.5:1 against the
// picture under it in both palettes, and once another screen hides the picture it takes the
// palette's own colour again.
TEST_F(Appearance, TitleOnThePictureIsReadableInBothPalettes) {
  for (const NamedPalette& named : Palettes()) {
    QApplication::setPalette(named.make());
    Reopen();
    const QColor under = MeanShown(form->Image2, form->Label1->geometry());
    const QColor title = form->Label1->palette().color(QPalette::WindowText);
    EXPECT_GE(ContrastRatio(title, under), kTextNeeds)
        << named.name << " " << Utf8(title.name()) << " on " << Utf8(under.name());
    form->Descriereametodei1->trigger();
    EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText))
        << named.name;
  }
}

// Every text on every screen, in the light and in a dark palette, reaches 4.5:1 against what
// it is drawn on. Greyed commands are exempt, as they cannot be used; the greyed grid on the
// save screens is not, as it shows the numbers being saved. (The start screen's title stands
// on the picture, not on a palette colour.)
TEST_F(Appearance, EveryTextOfEveryScreenReachesTheContrastInBothPalettes) {
  for (const NamedPalette& named : Palettes()) {
    QApplication::setPalette(named.make());
    Reopen();
    ComputeOrder3();
    double lowest = 21;
    for (QAction* command : {form->Introduceredate1, form->Calculeaz1, form->Incarcdatedinfisier1,
                             form->Salveazdateinfiier1, form->Salveazrezultatul1,
                             form->Descriereametodei1, form->Utilizareaaplicatiei1}) {
      command->trigger();
      if (command == form->Introduceredate1) {
        PickOrder(3);
        form->Calculeaz1->trigger();
      }
      QList<QWidget*> controls = form->findChild<TCanvas*>()->findChildren<QWidget*>();
      controls.push_back(form->MainMenu1);
      for (QWidget* control : controls) {
        if (!control->isVisible() || control == form->Image1 || control == form->Image2) continue;
        const bool grid = control == form->StringGrid1;
        if (!control->isEnabled() && !grid) continue;
        const QPalette::ColorGroup group =
            control->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const TextRoles roles = RolesOf(control);
        const QPalette& p = control->palette();
        const double ratio =
            ContrastRatio(p.color(group, roles.text), p.color(group, roles.background));
        lowest = std::min(lowest, ratio);
        EXPECT_GE(ratio, kTextNeeds)
            << named.name << " palette, " << Utf8(command->objectName()) << ": "
            << Utf8(control->objectName()) << " " << Utf8(control->metaObject()->className())
            << (grid && !control->isEnabled() ? " (greyed)" : "");
        if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
          EXPECT_GE(ContrastRatio(p.color(group, QPalette::HighlightedText),
                                  p.color(group, QPalette::Highlight)),
                    kTextNeeds)
              << named.name << " selection of " << Utf8(view->objectName());
        }
      }
    }
    RecordProperty(std::string("lowest_") + named.name,
                   QString::number(lowest, 'f', 2).toStdString());
  }
}

// An empty grid shows its cells: the lines between them reach 3:1 against the cells, typed
// into and greyed (the save screens), in the light and in a dark palette.
TEST_F(Appearance, GridLinesStandOutFromTheCellsInBothPalettes) {
  for (const NamedPalette& named : Palettes()) {
    for (const bool enabled : {true, false}) {
      QApplication::setPalette(named.make());
      Reopen();
      EnterOrder(3);
      TStringGrid* grid = form->StringGrid1;
      grid->setEnabled(enabled);
      const QImage shown = grid->viewport()->grab().toImage();
      const int lineX = grid->columnViewportPosition(1) - 1;
      const QRect cell = grid->visualRect(grid->model()->index(0, 0));
      const QColor line = shown.pixelColor(lineX, cell.center().y());
      const QColor inside = shown.pixelColor(cell.center());
      EXPECT_GE(ContrastRatio(line, inside), kFrameNeeds)
          << named.name << (enabled ? "" : ", greyed") << ": line " << Utf8(line.name()) << " on "
          << Utf8(inside.name());
    }
  }
}

// The usage page keeps its blue where it is readable and turns a lighter blue where the
// window colour is dark.
TEST_F(Appearance, UsagePageIsBlueOnALightWindowAndALighterBlueOnADarkOne) {
  form->Utilizareaaplicatiei1->trigger();
  EXPECT_EQ(form->StaticText2->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(form->StaticText2->FontColor(), QColor(Qt::blue));

  // A palette change while the page is shown reaches it too.
  QApplication::setPalette(DarkPalette());
  QApplication::processEvents();
  const QPalette& p = form->StaticText2->palette();
  const QColor shown = p.color(QPalette::WindowText);
  EXPECT_GE(ContrastRatio(shown, p.color(QPalette::Window)), kTextNeeds);
  EXPECT_GT(shown.blue(), shown.red());
  EXPECT_EQ(shown.red(), shown.green());
  EXPECT_EQ(shown.blue(), 255);
  // No lighter than it needs to be.
  EXPECT_LT(ContrastRatio(shown.darker(105), p.color(QPalette::Window)), kTextNeeds);

  QApplication::setPalette(QApplication::style()->standardPalette());
  QApplication::processEvents();
  EXPECT_EQ(form->StaticText2->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

TEST(Contrast, RatiosOfKnownPairs) {
  struct Case {
    QColor a, b;
    double ratio;
  };
  for (const Case& c : std::vector<Case>{{Qt::black, Qt::white, 21.0},
                                         {Qt::white, Qt::white, 1.0},
                                         {Qt::blue, Qt::white, 8.59},
                                         {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
                                         {Qt::blue, QColor(0xef, 0xef, 0xef), 7.47},
                                         {Qt::blue, QColor(53, 53, 53), 1.43}}) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << Utf8(c.a.name()) << Utf8(c.b.name());
    EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01);
  }
}

TEST(Contrast, ReadableColorKeepsAReadableColourAndMixesTheLeastOtherwise) {
  const QColor dark(53, 53, 53);
  // Whole levels, as drawn: one level less falls short.
  EXPECT_EQ(ReadableColor(Qt::blue, dark), QColor(146, 146, 255));
  EXPECT_NEAR(ContrastRatio(QColor(146, 146, 255), dark), 4.54, 0.01);
  EXPECT_LT(ContrastRatio(QColor(145, 145, 255), dark), kTextNeeds);
  EXPECT_EQ(ReadableColor(Qt::blue, QColor(0xef, 0xef, 0xef)), QColor(Qt::blue));
  // On a light background a colour that falls short is mixed with black.
  const QColor shown = ReadableColor(QColor(0x77, 0x77, 0x77), Qt::white);
  EXPECT_GE(ContrastRatio(shown, Qt::white), kTextNeeds);
  EXPECT_LT(shown.redF(), QColor(0x77, 0x77, 0x77).redF());
}

// Selected cells stay readable whether their view has the focus (the Active group) or another
// control has it (Inactive): where the selected text falls short on the highlight, the
// highlight changes and the text keeps its colour; where it is readable, nothing changes.
TEST(Selection, IsReadableFocusedAndUnfocused) {
  // Fusion's light blue under white text, the palette's own example.
  const QColor fusionBlue(48, 140, 198);
  EXPECT_NEAR(ContrastRatio(Qt::white, fusionBlue), 3.7, 0.05);
  struct Case {
    const char* name;
    QPalette::ColorGroup group;
    QColor highlight, text;
    bool readable;  // as it comes
  };
  const std::vector<Case> cases = {
      {"white on Fusion's blue, focused", QPalette::Active, fusionBlue, Qt::white, false},
      {"white on Fusion's blue, unfocused", QPalette::Inactive, fusionBlue, Qt::white, false},
      {"white on pale grey, unfocused", QPalette::Inactive, QColor(220, 220, 220), Qt::white,
       false},
      {"black on a dark palette's blue, focused", QPalette::Active, QColor(42, 130, 218), Qt::black,
       true},
      {"black on a dark palette's blue, unfocused", QPalette::Inactive, QColor(42, 130, 218),
       Qt::black, true},
  };
  for (const Case& c : cases) {
    QPalette given(Qt::black, Qt::white);
    given.setColor(c.group, QPalette::Highlight, c.highlight);
    given.setColor(c.group, QPalette::HighlightedText, c.text);
    ASSERT_EQ(ContrastRatio(c.text, c.highlight) >= kTextNeeds, c.readable) << c.name;
    const QPalette shown = WithReadableSelection(given);
    EXPECT_GE(ContrastRatio(shown.color(c.group, QPalette::HighlightedText),
                            shown.color(c.group, QPalette::Highlight)),
              kTextNeeds)
        << c.name;
    EXPECT_EQ(shown.color(c.group, QPalette::HighlightedText), c.text) << c.name;
    if (c.readable) {
      EXPECT_EQ(shown.color(c.group, QPalette::Highlight), c.highlight) << c.name;
    } else if (c.highlight.blue() > c.highlight.red()) {
      // Darkened, not greyed: the blue stays a blue.
      const QColor h = shown.color(c.group, QPalette::Highlight);
      EXPECT_GT(h.blue(), h.red()) << c.name;
    }
  }
}

// ---- The focus frame

// The pixels that giving the focus changes, and how many of them stand out (3:1) from what
// they replaced.
int StandingOutPixels(const QImage& without, const QImage& with) {
  int count = 0;
  for (int y = 0; y < with.height(); ++y) {
    for (int x = 0; x < with.width(); ++x) {
      const QColor before = without.pixelColor(x, y);
      const QColor after = with.pixelColor(x, y);
      if (before != after && ContrastRatio(before, after) >= kFrameNeeds) ++count;
    }
  }
  return count;
}

// The frame as the style draws it: 2 px wide, all the way round, standing out 3:1 from what
// it is drawn on even where the palette's own text there does not (2:1 here), and in the
// text's own colour where that does.
TEST_F(Appearance, FocusFrameReachesThreeToOneWhereThePalettesTextFallsShort) {
  struct Kind {
    const char* name;
    QStyle::State state;
    QPalette::ColorGroup group;
    QPalette::ColorRole text, under;
  };
  const std::vector<Kind> kinds = {
      {"selected item", QStyle::State_Enabled | QStyle::State_Item | QStyle::State_Selected,
       QPalette::Active, QPalette::HighlightedText, QPalette::Highlight},
      {"item", QStyle::State_Enabled | QStyle::State_Item, QPalette::Active, QPalette::Text,
       QPalette::Base},
      {"button", QStyle::State_Enabled, QPalette::Active, QPalette::ButtonText, QPalette::Button},
      {"greyed button", QStyle::State_None, QPalette::Disabled, QPalette::ButtonText,
       QPalette::Button},
  };
  struct Colours {
    const char* name;
    QColor text, under;
  };
  const std::vector<Colours> colours = {
      {"grey on white", QColor(184, 184, 184), Qt::white},
      {"grey on dark grey", QColor(110, 110, 110), QColor(53, 53, 53)},
      {"black on white", Qt::black, Qt::white},
  };
  TFocusFrameStyle style(QApplication::style()->name());
  const QRect frame(5, 4, 30, 20);
  for (const Kind& kind : kinds) {
    for (const Colours& c : colours) {
      const std::string what = std::string(kind.name) + ", " + c.name;
      const double given = ContrastRatio(c.text, c.under);
      const bool shortOfIt = given < kFrameNeeds;
      // The short rows lie where a frame of 1.5:1 would pass and one of 3:1 would not.
      if (shortOfIt) {
        ASSERT_GE(given, 1.5) << what;
      }
      QStyleOptionFocusRect option;
      option.rect = frame;
      option.state = kind.state;
      option.palette.setColor(kind.group, kind.text, c.text);
      option.palette.setColor(kind.group, kind.under, c.under);
      QImage image(40, 28, QImage::Format_RGB32);
      image.fill(c.under);
      {
        QPainter painter(&image);
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter);
      }
      int wrong = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor pixel = image.pixelColor(x, y);
          const bool onFrame = frame.contains(x, y) && !frame.adjusted(2, 2, -2, -2).contains(x, y);
          const bool right = !onFrame    ? pixel == c.under
                             : shortOfIt ? ContrastRatio(pixel, c.under) >= kFrameNeeds
                                         : pixel == c.text;
          if (!right) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << what << ": " << Utf8(image.pixelColor(frame.topLeft()).name());
    }
  }
}

// On the grid's current cell (selected or not), the views' current items and a button, the
// focus frame goes all the way round in pixels that stand out, in both palettes.
TEST_F(Appearance, FocusFrameCanBeSeenOnTheGridTheViewsAndTheButtons) {
  for (const NamedPalette& named : Palettes()) {
    QApplication::setPalette(named.make());
    Reopen();
    ComputeOrder3();
    EnterOrder(3);

    struct Case {
      const char* what;
      QWidget* control;
      std::function<QRect()> area;  // where the frame is, in the control
    };
    TStringGrid* grid = form->StringGrid1;
    const std::vector<Case> cases = {
        {"grid cell", grid,
         [&] {
           grid->setCurrentCell(1, 1, QItemSelectionModel::ClearAndSelect);
           return grid->visualRect(grid->currentIndex()).translated(grid->viewport()->pos());
         }},
        {"grid cell not selected", grid,
         [&] {
           grid->setCurrentCell(2, 0, QItemSelectionModel::Clear);
           return grid->visualRect(grid->currentIndex()).translated(grid->viewport()->pos());
         }},
        {"button", form->Button7, [&] { return form->Button7->rect(); }},
    };
    for (const Case& c : cases) {
      form->ComboBox1->setFocus();
      const QRect area = c.area();
      QApplication::processEvents();
      const QImage without = c.control->grab(area).toImage();
      c.control->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      ASSERT_TRUE(c.control->hasFocus()) << c.what;
      const QImage with = c.control->grab(area).toImage();
      const int perimeter = 2 * (area.width() + area.height()) * with.devicePixelRatio();
      EXPECT_GE(StandingOutPixels(without, with), perimeter)
          << named.name << " palette, " << c.what << " " << area.width() << "x" << area.height();
    }

    // The folder tree's current folder and the file list's current file, over a folder with
    // files to show.
    form->Incarcdatedinfisier1->trigger();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"a.txt", "b.txt"}) {
      QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    form->ShellTreeView1->SelectFolder(folder.path().toStdString());
    QApplication::processEvents();
    for (QAbstractItemView* view :
         std::vector<QAbstractItemView*>{form->ShellTreeView1, form->ShellListView1}) {
      QAbstractItemView* other = view == form->ShellTreeView1
                                     ? static_cast<QAbstractItemView*>(form->ShellListView1)
                                     : form->ShellTreeView1;
      const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
      ASSERT_TRUE(first.isValid()) << Utf8(view->objectName());
      view->setCurrentIndex(first);
      const QRect item = view->visualRect(first).translated(view->viewport()->pos());
      ASSERT_FALSE(item.isEmpty());
      other->setFocus();
      QApplication::processEvents();
      const QImage without = view->grab(item).toImage();
      view->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      const QImage with = view->grab(item).toImage();
      EXPECT_GE(StandingOutPixels(without, with), 2 * item.width() * with.devicePixelRatio())
          << named.name << " palette, " << Utf8(view->objectName());
    }
  }
}

// ---- HiDPI

// Run at 100 %, and by CTest again at 150 % and 200 % (QT_SCALE_FACTOR): the pictures are
// decoded at the screen's pixels and the layout keeps its 96-dpi sizes.
TEST_F(Appearance, HiDpiScalesThePicturesAndKeepsTheLayout) {
  const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                          ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                          : 1.0;
  EXPECT_DOUBLE_EQ(form->devicePixelRatioF(), scale);
  const QImage& background = form->Image2->Picture();
  EXPECT_EQ(background.size(), (QSizeF(752, 440) * scale).toSize());
  EXPECT_EQ(background.deviceIndependentSize().toSize(), QSize(752, 440));

  form->Descriereametodei1->trigger();
  const QImage& formula = form->Image1->Picture();
  EXPECT_EQ(formula.size(), (QSizeF(480, 300) * scale).toSize());
  EXPECT_EQ(form->Image1->PictureRect(), QRect(0, 0, 480, 300));

  EnterOrder(10);
  EXPECT_EQ(form->StringGrid1->size(), QSize(344, 184));
  EXPECT_EQ(form->Button7->geometry(), QRect(382, 52, 153, 33));
  EXPECT_EQ(QFontInfo(form->Label5->font()).pixelSize(), 16);
  // The order's caption ends before the order box.
  EXPECT_LT(form->Label5->geometry().right() + 1, form->ComboBox1->x());
  const QImage shot = form->StringGrid1->grab().toImage();
  EXPECT_EQ(shot.size(), (QSizeF(344, 184) * scale).toSize());
}

}  // namespace
