// The main window, driven as a user drives it: the start state, the manual-entry screen, the
// Calculate command and the boxes they show. Boxes are answered by a hook that records them,
// except in the one test that answers a real box.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/determinant.h"
#include "numtext/numtext.h"
#include "tests/window_fixture.h"
#include "ui/Unit1.h"
#include "widgets/appearance.h"
#include "widgets/application.h"
#include "widgets/canvas.h"
#include "widgets/dialogs.h"
#include "widgets/grid.h"
#include "widgets/labels.h"
#include "widgets/menus.h"

namespace {

class Window : public WindowTest {};

// ---- Start-up

TEST_F(Window, StartsWithOnlyTheBackgroundTheTitleAndTheMenu) {
  ExpectShown({"Image2"});
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Calculul Determinantilor"));
  EXPECT_EQ(QApplication::windowIcon().actualSize(QSize(32, 32)), QSize(32, 32));
  EXPECT_EQ(form->Image2->geometry(), QRect(0, 0, 752, 440));
  EXPECT_FALSE(form->Image2->Picture().isNull());
  EXPECT_EQ(form->Label1->pos(), QPoint(520, 0));
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Calculul determinantilor"));
  EXPECT_EQ(form->findChild<QScrollArea*>()->size(), QSize(752, 440));
  EXPECT_EQ(form->ComboBox1->currentText(), QString());
  EXPECT_EQ(form->ComboBox1->count(), 10);
  EXPECT_EQ(form->ComboBox1->itemText(9), QStringLiteral("10"));
  EXPECT_EQ(form->StringGrid1->ColCount(), 10);
  EXPECT_EQ(form->StringGrid1->RowCount(), 10);
  EXPECT_FALSE(form->Button8->isEnabled());
  EXPECT_FALSE(form->Button1->isEnabled());
  EXPECT_TRUE(form->LabeledEdit3->isReadOnly());
  EXPECT_TRUE(form->LabeledEdit4->isReadOnly());
  EXPECT_EQ(Order, 0);
  EXPECT_EQ(GridTop, 0);
  EXPECT_TRUE(boxes.empty());

  struct Item {
    QAction* action;
    bool enabled;
  };
  for (const Item& item : std::vector<Item>{{form->Incarcdatedinfisier1, true},
                                            {form->Salveazdateinfiier1, false},
                                            {form->Introduceredate1, true},
                                            {form->Iesire1, true},
                                            {form->Calculeaz1, false},
                                            {form->Salveazrezultatul1, false},
                                            {form->Descriereametodei1, true},
                                            {form->Utilizareaaplicatiei1, true}}) {
    EXPECT_EQ(item.action->isEnabled(), item.enabled) << Utf8(item.action->objectName());
  }
}

// A desktop groups the window with its menu entry by one name: the entry's file name, which
// the application gives as its desktop file name (Wayland's application id) and as its
// window class, which the entry names as StartupWMClass.
TEST_F(Window, TheApplicationCarriesTheNameOfItsDesktopEntry) {
  const QStringList entries =
      QDir(QStringLiteral(DETERMINANTI_RESOURCES)).entryList({QStringLiteral("*.desktop")});
  ASSERT_EQ(entries.size(), 1) << Utf8(entries.join(QLatin1Char(' ')));
  const QString name = entries.front().chopped(int(sizeof(".desktop")) - 1);
  EXPECT_EQ(QGuiApplication::desktopFileName(), name);
  EXPECT_EQ(QCoreApplication::applicationName(), name);
  QFile entry(QDir(QStringLiteral(DETERMINANTI_RESOURCES)).filePath(entries.front()));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().split('\n').contains("StartupWMClass=" + name.toUtf8()));
}

// Nothing has the focus at start, and Tab visits the windowed controls in the order the
// window was drawn with, and nothing else (not the scrolling face they stand on).
TEST_F(Window, NoControlHasTheFocusAtStartAndTabFollowsTheDrawnOrder) {
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), nullptr);

  const std::vector<std::string> expected = {
      "ShellTreeView1", "ShellListView1", "StringGrid1",  "Button5", "Button7",
      "ComboBox1",      "LabeledEdit1",   "LabeledEdit2", "Button8", "ShellTreeView2",
      "LabeledEdit3",   "LabeledEdit4",   "Button1"};
  std::vector<std::string> chain;
  QWidget* widget = form.get();
  do {
    widget = widget->nextInFocusChain();
    // Tab passes over a widget that hands its focus to another, as the order box does to
    // its text field.
    if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()) continue;
    const QWidget* control = widget == form->ComboBox1->lineEdit() ? form->ComboBox1 : widget;
    chain.push_back(Utf8(control->objectName()));
  } while (widget != form.get());
  EXPECT_EQ(chain, expected);
}

TEST_F(Window, ControlsHaveTheirFormsFontsAndCaptions) {
  struct Case {
    QWidget* control;
    int pixelSize;
    bool bold;
  };
  const std::vector<Case> cases = {
      {form.get(), 11, false},
      {form->Label1, 19, true},
      {form->Label5, 16, false},
      {form->StaticText2, 16, false},
      {form->LabeledEdit1->EditLabel(), 13, false},
      {form->LabeledEdit3->EditLabel(), 16, false},
      {form->LabeledEdit4->EditLabel(), 13, false},
      {form->Button7, 11, false},
  };
  for (const Case& c : cases) {
    const QFontInfo info(c.control->font());
    EXPECT_EQ(info.pixelSize(), c.pixelSize) << Utf8(c.control->objectName());
    EXPECT_EQ(info.bold(), c.bold) << Utf8(c.control->objectName());
  }
  EXPECT_EQ(form->StaticText2->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(form->LabeledEdit2->Caption(), QStringLiteral("Numele fisierului (fara extensie):"));
  EXPECT_EQ(form->LabeledEdit4->Caption(), QStringLiteral("Durata executiei [milisecunde]:"));
  EXPECT_EQ(form->Label7->text(), QStringLiteral("Valoarea determinantului este "));
}

// Labels size themselves to their text; in a font with other metrics than the layout was
// drawn for, "Ordinul determinantului n=" runs under the order box.
TEST_F(Window, LabelsComeOutAtTheWidthsTheLayoutWasDrawnFor) {
  struct Case {
    QLabel* label;
    int width;
  };
  for (const Case& c : std::vector<Case>{
           {form->Label1, 221}, {form->Label5, 185}, {form->Label6, 275}, {form->Label4, 229}}) {
    c.label->show();
    QApplication::processEvents();
    EXPECT_NEAR(c.label->width(), c.width, 4) << Utf8(c.label->text());
  }
  // A shown label follows a new caption.
  const int width = form->Label4->width();
  form->Label4->setText(QStringLiteral("Ordinul determinantului este n=10"));
  QApplication::processEvents();
  EXPECT_GT(form->Label4->width(), width);
  EXPECT_EQ(form->Label4->width(), form->Label4->sizeHint().width());
}

TEST_F(Window, EveryControlHasAnAccessibleName) {
  for (QObject* child : form->findChild<TCanvas*>()->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    // A static text is named by the text it shows, empty until a help page fills it.
    if (!control || qobject_cast<TStaticText*>(control)) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << Utf8(control->objectName());
  }
}

TEST_F(Window, MenuAccessLettersFollowTheFirstFreeLetterRule) {
  const std::vector<std::vector<QString>> expected = {
      {"&Fisiere", "&Incarcã date din fisier", "&Salveazã date in fisier", "I&ntroducere date",
       "I&esire"},
      {"&Prelucrare date", "&Calculeazã", "&Salveazã rezultatul"},
      {"&Ajutor", "&Descrierea metodei", "&Utilizarea aplicatiei"},
  };
  const QList<QAction*> menus = form->MainMenu1->actions();
  ASSERT_EQ(menus.size(), 3);
  for (int m = 0; m < 3; ++m) {
    std::vector<QString> shown = {menus[m]->text()};
    for (QAction* item : menus[m]->menu()->actions()) shown.push_back(item->text());
    EXPECT_EQ(shown, expected[m]);
  }
}

TEST(AccessLetters, SkipTakenAndNonLetterCharactersAndKeepMarkedOnes) {
  struct Case {
    std::vector<QString> captions;
    std::vector<QString> expected;
  };
  const std::vector<Case> cases = {
      {{"Abc", "abd", "a"}, {"&Abc", "a&bd", "a"}},  // nothing free is left for "a"
      {{"ã1", "ãã"}, {"ã&1", "ãã"}},                 // only digits and A to Z serve
      {{"Open", "&Other"}, {"O&pen", "&Other"}},     // a marked letter is taken first
      {{"R&&D", "Run"}, {"&R&&D", "R&un"}},          // "&&" is a literal ampersand
      {{"Fisiere", "Prelucrare date", "Ajutor"}, {"&Fisiere", "&Prelucrare date", "&Ajutor"}},
      {{"Incarcã date din fisier", "Salveazã...", "Introducere date"},
       {"&Incarcã date din fisier", "&Salveazã...", "I&ntroducere date"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WithAccessLetters(c.captions), c.expected);
}

TEST(Title, IsTheFileNameCutAtItsFirstFullStopAndLowerCasedAfterItsFirstCharacter) {
  struct Case {
    std::string fileName, title;
  };
  const std::vector<Case> cases = {
      {"MYAPP.V2.EXE", "Myapp"},
      {"/opt/bin/MYAPP.V2.EXE", "Myapp"},
      {"Determinanti", "Determinanti"},
      {"/opt/x.y/bin/MYAPP.V2.EXE", "Myapp"},
      {"/usr/bin/Determinanti", "Determinanti"},
      {"/home/u/dETERMINANTI", "determinanti"},
      {"/home/u/.hidden", ""},
      {"/home/u/Ăx", "Ăx"},
      {std::string(300, 'A'), "A" + std::string(254, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(TitleFromFileName(c.fileName), c.title) << c.fileName;
}

TEST_F(Window, ApplicationTitleComesFromTheRunningExecutable) {
  // The first character keeps its case.
  EXPECT_EQ(Application->Title, "ui_test");
  ShowMessage("x");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ui_test");
  EXPECT_EQ(boxes[0].kind, TBoxKind::Message);
}

// Each theme size of the icon is a picture of that size, and the window's icon holds them
// all, so a task bar or a switcher takes the one drawn for it.
TEST_F(Window, TheWindowIconCarriesEveryThemeSizeAsDrawn) {
  const QIcon icon = QApplication::windowIcon();
  const QList<QSize> sizes = icon.availableSizes();
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QString side = QString::fromStdString(IntToStr(size));
    const QImage drawn(":/icons/hicolor/" + side + "x" + side + "/apps/determinanti.png");
    EXPECT_EQ(drawn.size(), QSize(size, size));
    EXPECT_TRUE(sizes.contains(QSize(size, size)));
    // Compared premultiplied, as a pixmap holds it: the corners' blended pixels do not
    // survive the way back exactly.
    const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
    EXPECT_EQ(icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(premultiplied),
              drawn.convertToFormat(premultiplied));
  }
}

TEST_F(Window, ErrorBoxAddsAFullStopAfterACharacterAboveIt) {
  struct Case {
    std::string message, shown;
  };
  const std::vector<Case> cases = {
      {"Floating point overflow", "Floating point overflow."},
      {"Code 9", "Code 9."},
      {"Why?", "Why?."},
      {"Path:", "Path:."},
      {"Done.", "Done."},
      {"EROARE!", "EROARE!"},
      {"(x)", "(x)"},
      {"blank ", "blank "},
      {"", ""},
  };
  for (const Case& c : cases) ShowException(c.message);
  ASSERT_EQ(boxes.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(boxes[i].text, cases[i].shown);
    EXPECT_EQ(boxes[i].kind, TBoxKind::Error);
    EXPECT_EQ(boxes[i].caption, Application->Title);
  }
}

TEST_F(Window, AnExceptionInAHandlerEndsInTheErrorBoxAndTheProgramGoesOn) {
  RunGuarded([] { throw EConvertError("'x' is not a valid integer value"); });
  RunGuarded([] { throw std::runtime_error("out of order"); });
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"'x' is not a valid integer value.", "out of order."}));
}

// A picture that cannot be made is reported where it is made, once, and the page still shows.
TEST_F(Window, APictureThatCannotBeMadeEndsInTheErrorBoxAndThePageStillShows) {
  int calls = 0;
  form->Image1->SetPictureLoader([&calls]() -> QImage {
    ++calls;
    throw Exception("Cannot open :/formula.jpg");
  });
  form->Descriereametodei1->trigger();
  form->Descriereametodei1->trigger();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot open :/formula.jpg."});
  EXPECT_TRUE(form->Image1->isVisible());
  EXPECT_TRUE(form->StaticText1->isVisible());
  EXPECT_TRUE(form->Image1->Picture().isNull());
  // A loader set while the box shows runs at once, outside any event, and fails the same way.
  boxes.clear();
  EXPECT_NO_THROW(form->Image1->SetPictureLoader(
      []() -> QImage { throw std::runtime_error("out of memory"); }));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"out of memory."});
}

// The real box, answered the way a user answers it.
// A desktop whose habit puts the affirmative button last.
class TAffirmativeLastStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_DialogButtonLayout) return QDialogButtonBox::GnomeLayout;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

TEST_F(Window, RealConfirmationBoxShowsItsCaptionButtonsAndAnswers) {
  SetBoxHook({});
  const QString styleName = QApplication::style()->name();
  QApplication::setStyle(new TAffirmativeLastStyle(styleName));
  struct Case {
    const char* action;
    TModalResult result;
  };
  for (const Case& c :
       std::vector<Case>{{"enter", mrYes}, {"no", mrNo}, {"esc", mrNo}, {"close", mrCancel}}) {
    QString title, text;
    QStringList buttons;  // from left to right
    QString defaultButton;
    int offCentre = -1;  // how far the row of buttons stands from the middle of the box
    QWidget* owner = nullptr;
    QString iconName;
    const TNextMessageBox next([&](QMessageBox* box) {
      owner = box->parentWidget();
      if (auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        iconName = icon->accessibleName();
      title = box->windowTitle();
      text = box->text();
      QList<QAbstractButton*> shown = box->buttons();
      std::sort(shown.begin(), shown.end(),
                [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
      QRect row;
      for (QAbstractButton* button : shown) {
        buttons.append(button->text());
        row = row.united(QRect(button->mapTo(box, QPoint(0, 0)), button->size()));
      }
      offCentre = std::abs(row.center().x() - box->rect().center().x());
      defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
      const std::string action = c.action;
      if (action == "enter") QTest::keyClick(box, Qt::Key_Return);
      if (action == "esc") QTest::keyClick(box, Qt::Key_Escape);
      if (action == "no") {
        for (QAbstractButton* button : box->buttons()) {
          if (button->text() == QStringLiteral("&No")) button->click();
        }
      }
      if (action == "close") box->close();
    });
    EXPECT_EQ(MessageDlg("Parasiti aplicatia?", mtConfirmation, mbYes | mbNo), c.result)
        << c.action;
    EXPECT_EQ(title, QStringLiteral("Confirm"));
    // The desktop keeps the box with the window it belongs to.
    EXPECT_EQ(owner, form.get());
    EXPECT_EQ(iconName, QStringLiteral("Question"));
    EXPECT_EQ(text, QStringLiteral("Parasiti aplicatia?"));
    EXPECT_EQ(buttons, (QStringList{"&Yes", "&No"}));
    EXPECT_LE(offCentre, 2);
    EXPECT_EQ(defaultButton, QStringLiteral("&Yes"));
  }
  QApplication::setStyle(new TFocusFrameStyle(styleName));
}

// The message box: the title as caption, no icon, one "OK" for Enter and Esc alike, in the
// middle below a text wider than the button.
TEST_F(Window, RealMessageBoxShowsOneCentredOkWithoutAnIcon) {
  SetBoxHook({});
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    QString title;
    QStringList buttons;
    bool okIsDefaultAndEscape = false;
    QMessageBox::Icon icon = QMessageBox::Critical;
    int offCentre = -1;
    QWidget* owner = nullptr;
    const TNextMessageBox next([&](QMessageBox* box) {
      owner = box->parentWidget();
      title = box->windowTitle();
      icon = box->icon();
      for (QAbstractButton* button : box->buttons()) buttons.append(button->text());
      QAbstractButton* ok = box->buttons().value(0);
      okIsDefaultAndEscape = ok && box->defaultButton() == ok && box->escapeButton() == ok;
      if (ok) {
        const QRect shown(ok->mapTo(box, QPoint(0, 0)), ok->size());
        offCentre = std::abs(shown.center().x() - box->rect().center().x());
      }
      QTest::keyClick(box, key);
    });
    ShowMessage("Elementul din pozitia (1,1) nu este un numar real!");
    EXPECT_EQ(title.toStdString(), Application->Title);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(owner, form.get());
    EXPECT_EQ(buttons, QStringList{"OK"});
    EXPECT_TRUE(okIsDefaultAndEscape);
    EXPECT_LE(offCentre, 2);
  }
}

// A box shows at most 1,000 characters of its text, so that a message quoting a huge line
// cannot freeze the window while the box lays it out; the quoted part loses its middle, so
// the reason stays in view, and an unbroken line wraps, so the box fits the screen.
TEST_F(Window, RealBoxesShortenLongTextsKeepTheReasonAndFitTheScreen) {
  SetBoxHook({});
  const std::string tenMegabytes(10'000'000, '1');
  const std::string mebibyte(1 << 20, 'A');
  const std::string noText(1 << 20, '\xFF');  // each byte shows as U+FFFD
  std::string letters;                        // two bytes each
  for (int i = 0; i < 1001; ++i) letters += "\xC4\x83";
  const QString letter = QString::fromUtf8("\xC4\x83");
  // One character in two UTF-16 units, after one in one, so that both cuts fall inside one.
  std::string faces = "x";
  for (int i = 0; i < 1000; ++i) faces += "\xF0\x9F\x98\x80";
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
  const std::string reason = "' is not a valid integer value";
  // The quoted part keeps 1,000 less its 31 characters of words ("'" and reason) less " ... ":
  // 964, half before the cut and half after.
  const auto quoted = [&](QChar c) {
    return "'" + QString(482, c) + " ... " + QString(482, c) + QString::fromStdString(reason);
  };
  struct Case {
    const char* name;
    std::function<void()> show;
    QString text;
  };
  const std::vector<Case> cases = {
      {"error box, a quoted 10 MB line", [&] { ShowException("'" + tenMegabytes + reason); },
       quoted('1') + "."},
      {"error box, a quoted 1 MiB line of letters", [&] { ShowException("'" + mebibyte + reason); },
       quoted('A') + "."},
      {"error box, a quoted 1 MiB of bytes that are no text",
       [&] { ShowException("'" + noText + reason); }, quoted(QChar(0xFFFD)) + "."},
      {"message box, 1,001 two-byte letters quoting nothing: cut in its own middle",
       [&] { ShowMessage(letters); }, letter.repeated(498) + " ... " + letter.repeated(497)},
      {"characters of two units are cut before or after, never between their units",
       [&] { ShowMessage(faces); }, "x" + face.repeated(248) + " ... " + face.repeated(248)},
      {"confirmation box", [&] { MessageDlg(tenMegabytes, mtConfirmation, mbYes | mbNo); },
       QString(498, '1') + " ... " + QString(497, '1')},
      {"words too long beside their quote: cut in the text's own middle",
       [&] { ShowMessage("'q' " + std::string(2000, 'w')); },
       "'q' " + QString(494, 'w') + " ... " + QString(497, 'w')},
      {"1,000 characters stay whole", [&] { ShowMessage(std::string(1000, 'x')); },
       QString(1000, 'x')},
      {"the error box's full stop follows the 1,000 characters",
       [&] { ShowException(std::string(1000, 'x')); }, QString(1000, 'x') + "."},
  };
  for (const Case& c : cases) {
    QString shown;
    int width = 0;
    int screenWidth = 0;
    const TNextMessageBox next([&](QMessageBox* box) {
      shown = box->text();
      width = box->frameGeometry().width();
      screenWidth = box->screen()->availableGeometry().width();
      box->done(0);
    });
    QElapsedTimer clock;
    clock.start();
    c.show();
    // The break opportunities that let an unbroken line wrap are no part of what it reads.
    EXPECT_EQ(shown.remove(QChar(0x200B)), c.text) << c.name;
    EXPECT_LE(width, screenWidth) << c.name;
    EXPECT_LT(clock.elapsed(), 3000) << c.name;
  }
}

TEST(BreakableForBox, RunsLongerThan32CharactersGetABreakOpportunityAfterEvery32) {
  const QString zwsp(QChar(0x200B));
  const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two units
  const struct {
    const char* name;
    QString text;
    QString breakable;
  } cases[] = {
      {"32 stay whole", QString(32, 'a'), QString(32, 'a')},
      {"33 break once", QString(33, 'a'), QString(32, 'a') + zwsp + "a"},
      {"every 32", QString(66, 'a'), QString(32, 'a') + zwsp + QString(32, 'a') + zwsp + "aa"},
      {"a space starts a new run", QString(30, 'a') + " " + QString(30, 'b'),
       QString(30, 'a') + " " + QString(30, 'b')},
      {"never inside a character of two units", QString(31, 'a') + pair + "b",
       QString(31, 'a') + pair + zwsp + "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(BreakableForBox(c.text), c.breakable) << c.name;
}

TEST_F(Window, ScrollBarsAppearWhenTheWindowIsSmallerThanItsVisibleControls) {
  auto* scroll = form->findChild<QScrollArea*>();
  form->resize(400, 300);
  QApplication::processEvents();
  EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  form->resize(1000, 700);
  QApplication::processEvents();
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_EQ(form->Image2->geometry(), QRect(0, 0, 752, 440));
}

// ---- Manual entry

TEST_F(Window, IntroducereDateShowsOnlyTheOrderBoxAndItsLabel) {
  form->Introduceredate1->trigger();
  QApplication::processEvents();
  ExpectShown({"Label5", "ComboBox1"});
  EXPECT_EQ(form->Label5->pos(), QPoint(10, 4));
  EXPECT_EQ(form->ComboBox1->pos(), QPoint(196, 4));
  EXPECT_EQ(form->ComboBox1->currentText(), QString());
  EXPECT_FALSE(form->Calculeaz1->isEnabled());
  EXPECT_FALSE(form->Salveazdateinfiier1->isEnabled());
  EXPECT_FALSE(form->Salveazrezultatul1->isEnabled());
  EXPECT_TRUE(form->StringGrid1->isEnabled());
  EXPECT_EQ(GridTop, 0);
}

TEST_F(Window, PickingAnOrderShowsAnEmptyGridOfThatSizeWithTheButtonBesideIt) {
  struct Case {
    int n, gridWidth, gridHeight, buttonLeft;
  };
  for (const Case& c : std::vector<Case>{
           {1, 38, 22, 76}, {3, 106, 58, 144}, {5, 174, 94, 212}, {10, 344, 184, 382}}) {
    form->Introduceredate1->trigger();
    form->StringGrid1->SetCells(0, 0, QStringLiteral("typed before"));
    PickOrder(c.n);
    ExpectShown({"Label5", "ComboBox1", "Label6", "StringGrid1", "Button7"});
    EXPECT_EQ(Order, c.n);
    EXPECT_EQ(GridTop, 52);
    EXPECT_EQ(form->ComboBox1->currentText(), QString::number(c.n));
    EXPECT_EQ(form->Label6->pos(), QPoint(8, 30));
    EXPECT_EQ(form->StringGrid1->geometry(), QRect(8, 52, c.gridWidth, c.gridHeight));
    EXPECT_EQ(form->StringGrid1->ColCount(), c.n);
    EXPECT_EQ(form->StringGrid1->RowCount(), c.n);
    EXPECT_EQ(form->Button7->pos(), QPoint(c.buttonLeft, 52));
    EXPECT_TRUE(form->Calculeaz1->isEnabled());
    EXPECT_FALSE(form->Salveazdateinfiier1->isEnabled());
    EXPECT_EQ(form->StringGrid1->Cells(0, 0), QString()) << c.n;
    // Every cell of the order fits without a scroll bar.
    const QRect lastCell =
        form->StringGrid1->visualRect(form->StringGrid1->model()->index(c.n - 1, c.n - 1));
    EXPECT_LE(lastCell.right(), form->StringGrid1->viewport()->width()) << c.n;
    EXPECT_LE(lastCell.bottom(), form->StringGrid1->viewport()->height()) << c.n;
  }
}

TEST_F(Window, PickingAnotherOrderEmptiesTheCellsItShows) {
  EnterOrder(5);
  Fill({{"1", "2", "3", "4", "5"}, {"6", "7", "8", "9", "10"}, {"", "", "", "", "x"}});
  PickOrder(3);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(form->StringGrid1->Cells(c, r), QString());
  }
  form->StringGrid1->SetCells(2, 2, QStringLiteral("9"));
  PickOrder(5);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) EXPECT_EQ(form->StringGrid1->Cells(c, r), QString());
  }
}

TEST_F(Window, TypingAnItemsTextPicksItAndAddsNoItem) {
  form->Introduceredate1->trigger();
  TypeOrder(QStringLiteral("7"));
  EXPECT_EQ(Order, 7);
  EXPECT_EQ(form->StringGrid1->ColCount(), 7);
  EXPECT_TRUE(form->StringGrid1->isVisible());
  form->StringGrid1->SetCells(0, 0, QStringLiteral("1"));
  QTest::keyClick(form->ComboBox1->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(form->ComboBox1->count(), 10);
  EXPECT_EQ(Order, 7);
  // Typed on to "10" through "1".
  form->ComboBox1->lineEdit()->clear();
  TypeOrder(QStringLiteral("10"));
  EXPECT_EQ(Order, 10);
  EXPECT_EQ(form->StringGrid1->geometry(), QRect(8, 52, 344, 184));
}

TEST_F(Window, TextThatNamesNoOrderLeavesNothingToComputeUntilAnOrderIsPicked) {
  EnterOrder(2);
  Fill({{"1", "2"}, {"3", "4"}});
  form->Button7->click();
  ASSERT_TRUE(form->LabeledEdit3->isVisible());
  for (const QString& typed : {QStringLiteral("0"), QStringLiteral("11")}) {
    form->ComboBox1->lineEdit()->clear();
    TypeOrder(typed);
    EXPECT_EQ(Order, 0) << Utf8(typed);
    ExpectShown({"Label5", "ComboBox1"});
    EXPECT_FALSE(form->Calculeaz1->isEnabled());
    // The save commands keep the last computation.
    EXPECT_TRUE(form->Salveazrezultatul1->isEnabled());
  }
  PickOrder(2);
  EXPECT_TRUE(form->Calculeaz1->isEnabled());
  EXPECT_TRUE(form->StringGrid1->isVisible());
}

TEST_F(Window, SettingTheOrderBoxsTextFromTheProgramRunsNoChangeHandler) {
  EnterOrder(3);
  form->ComboBox1->setEditText(QStringLiteral("5"));
  form->ComboBox1->setEditText(QString());
  EXPECT_EQ(Order, 3);
  EXPECT_TRUE(form->StringGrid1->isVisible());
}

// Typing does not change the box's picked item, so its own steps would start from the item
// picked before the typing, and its list would open on that item.
TEST_F(Window, EveryStepOfTheOrderBoxStartsFromTheItemTheShownTextSelects) {
  struct Case {
    const char* typed;        // after "5" was picked
    const char* steps;        // D/U Down/Up, d/u PageDown/PageUp, A Alt+Up, w/W wheel down/up
    std::vector<int> orders;  // Order after each step
  };
  const std::vector<Case> cases = {
      {"3", "DDU", {4, 5, 4}}, {"10", "DU", {10, 9}},  // nothing below the last item
      {"1", "UD", {1, 2}},                             // nothing above the first
      {"0", "D", {1}},                                 // text that selects no item: the first item
      {"11", "U", {1}},        {"3", "wWW", {4, 3, 2}}, {"3", "ddu", {4, 5, 4}},
      {"8", "A", {7}},         {"0", "u", {1}},
  };
  for (const Case& c : cases) {
    EnterOrder(5);
    form->ComboBox1->lineEdit()->clear();
    TypeOrder(QString::fromLatin1(c.typed));
    const std::string steps = c.steps;
    ASSERT_EQ(steps.size(), c.orders.size()) << c.typed;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const char step = steps[i];
      if (step == 'w' || step == 'W') {
        const QPoint at = form->ComboBox1->rect().center();
        QWheelEvent wheel(at, form->ComboBox1->mapToGlobal(at), QPoint(),
                          QPoint(0, step == 'w' ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->ComboBox1, &wheel);
      } else {
        static const std::map<char, std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
            {'D', {Qt::Key_Down, Qt::NoModifier}},     {'U', {Qt::Key_Up, Qt::NoModifier}},
            {'d', {Qt::Key_PageDown, Qt::NoModifier}}, {'u', {Qt::Key_PageUp, Qt::NoModifier}},
            {'A', {Qt::Key_Up, Qt::AltModifier}},
        };
        const auto& [key, modifiers] = keys.at(step);
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
      }
      const std::string label = std::string(c.typed) + " step " + std::to_string(i);
      EXPECT_EQ(Order, c.orders[i]) << label;
      EXPECT_EQ(form->ComboBox1->currentText(), QString::number(c.orders[i])) << label;
      EXPECT_EQ(form->StringGrid1->ColCount(), c.orders[i]) << label;
    }
  }
}

// Alt+Down and F4 open the list on the item the text selects; opening it chooses nothing.
TEST_F(Window, TheOrderBoxsListOpensOnTheItemTheShownTextSelects) {
  const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> openers = {
      {Qt::Key_Down, Qt::AltModifier}, {Qt::Key_F4, Qt::NoModifier}};
  for (const auto& [key, modifiers] : openers) {
    EnterOrder(5);
    form->ComboBox1->lineEdit()->clear();
    TypeOrder(QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QAbstractItemView* list = form->ComboBox1->view();
    ASSERT_TRUE(list->isVisible()) << key;
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("3")) << key;
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("3")) << key;
    EXPECT_EQ(Order, 3) << key;
    form->ComboBox1->hidePopup();
    EXPECT_EQ(Order, 3) << key;
    EXPECT_EQ(form->StringGrid1->ColCount(), 3) << key;
  }
}

TEST_F(Window, TextPastedIntoTheOrderBoxLosesItsTrailingLineEnd) {
  for (const QString& pasted : {QStringLiteral("4\n"), QStringLiteral("4\r\n")}) {
    form->Introduceredate1->trigger();
    form->ComboBox1->setFocus();
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(form->ComboBox1->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("4"));
    EXPECT_EQ(Order, 4);
    EXPECT_TRUE(form->StringGrid1->isVisible());
  }
}

TEST_F(Window, ReopeningIntroducereDateAfterAComputationHidesEverythingButTheOrderBox) {
  EnterOrder(1);
  Fill({{"4"}});
  form->Calculeaz1->trigger();
  ASSERT_TRUE(form->Salveazdateinfiier1->isEnabled());
  form->Introduceredate1->trigger();
  ExpectShown({"Label5", "ComboBox1"});
  EXPECT_EQ(form->ComboBox1->currentText(), QString());
  EXPECT_FALSE(form->Calculeaz1->isEnabled());
  EXPECT_FALSE(form->Salveazdateinfiier1->isEnabled());
  EXPECT_FALSE(form->Salveazrezultatul1->isEnabled());
}

TEST_F(Window, PickingAnOrderAfterASuccessHidesTheResultsAndKeepsTheSaveCommands) {
  EnterOrder(2);
  Fill({{"1", "2"}, {"3", "4"}});
  form->Button7->click();
  PickOrder(2);
  ExpectShown({"Label5", "ComboBox1", "Label6", "StringGrid1", "Button7"});
  EXPECT_EQ(form->StringGrid1->Cells(1, 1), QString());
  EXPECT_TRUE(form->Salveazdateinfiier1->isEnabled());
  EXPECT_TRUE(form->Salveazrezultatul1->isEnabled());
  EXPECT_EQ(At(Matrix, 1, 1), 4.0);  // the entries reach Matrix only through Calculate
}

TEST_F(Window, HideAllHidesEveryWorkingControlAndKeepsEnabledStates) {
  // Every control of the window but the title label; the captions go with their edits.
  ASSERT_EQ(WorkingControls().size(), 23u);
  for (QWidget* control : WorkingControls()) control->show();
  form->Calculeaz1->setEnabled(true);
  form->Salveazrezultatul1->setEnabled(true);
  form->Button5->setEnabled(false);
  form->Button8->setEnabled(true);
  for (int run = 0; run < 2; ++run) {
    HideAll();
    ExpectShown({});
    EXPECT_FALSE(form->Calculeaz1->isEnabled());
    EXPECT_TRUE(form->Salveazrezultatul1->isEnabled());
    EXPECT_FALSE(form->Salveazdateinfiier1->isEnabled());
    EXPECT_FALSE(form->Button5->isEnabled());
    EXPECT_TRUE(form->Button8->isEnabled());
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_FALSE(form->LabeledEdit3->EditLabel()->isVisible());
  }
}

// ---- Calculate

TEST_F(Window, EveryEmptyCellOfAnOrder10GridGetsItsOwnBoxRowByRow) {
  EnterOrder(10);
  form->Calculeaz1->trigger();
  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i) {
    for (int j = 1; j <= 10; ++j) {
      expected.push_back("Nu ati introdus elementul din pozitia (" + std::to_string(i) + "," +
                         std::to_string(j) + ")!");
    }
  }
  EXPECT_EQ(BoxTexts(), expected);
  for (const TBoxRequest& box : boxes) {
    EXPECT_EQ(box.kind, TBoxKind::Message);
    EXPECT_EQ(box.caption, Application->Title);
  }
  EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("EROARE!"));
  EXPECT_EQ(form->LabeledEdit3->pos(), QPoint(382, 110));
  EXPECT_TRUE(form->LabeledEdit3->isVisible());
  EXPECT_FALSE(form->LabeledEdit4->isVisible());
  EXPECT_FALSE(form->Salveazdateinfiier1->isEnabled());
  EXPECT_FALSE(form->Salveazrezultatul1->isEnabled());
}

TEST_F(Window, BadCellsAreNamedInScanOrderAndTheGoodOnesStillReachTheMatrix) {
  struct Case {
    std::vector<std::vector<QString>> rows;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {{{"7", "a"}, {"", "2"}},
       {"Elementul din pozitia (1,2) nu este un numar real!",
        "Nu ati introdus elementul din pozitia (2,1)!"}},
      // Blanks are text, not an empty cell.
      {{{"7", "  "}, {"1", "2"}}, {"Elementul din pozitia (1,2) nu este un numar real!"}},
      {{{"7", "1"}, {"1", "2,5"}}, {"Elementul din pozitia (2,2) nu este un numar real!"}},
  };
  for (const Case& c : cases) {
    boxes.clear();
    Matrix = TMatrix{};
    EnterOrder(2);
    Fill(c.rows);
    form->Button7->click();
    EXPECT_EQ(BoxTexts(), c.messages);
    EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("EROARE!"));
    EXPECT_EQ(At(Matrix, 0, 0), 7.0);
  }
}

TEST_F(Window, AnEntryBeyondTheDoubleRangeStopsTheScanWithTheOverflowBox) {
  EnterOrder(2);
  Fill({{"1e309", "1"}, {"1", ""}});
  form->Calculeaz1->trigger();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, TBoxKind::Error);
  EXPECT_EQ(boxes[0].text, "Floating point overflow.");
  EXPECT_FALSE(form->LabeledEdit3->isVisible());
  EXPECT_EQ(form->LabeledEdit3->text(), QString());
  EXPECT_FALSE(form->Salveazrezultatul1->isEnabled());
  // The program runs on: the next Calculate works.
  form->StringGrid1->SetCells(0, 0, QStringLiteral("2"));
  form->StringGrid1->SetCells(1, 1, QStringLiteral("3"));
  form->Calculeaz1->trigger();
  EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("5"));
}

TEST_F(Window, AnOverflowInsideTheDeterminantChangesNothingOnTheScreen) {
  EnterOrder(2);
  Fill({{"1", "2"}, {"3", "4"}});
  form->Button7->click();
  const QString duration = form->LabeledEdit4->text();
  Fill({{"1e200", "0"}, {"0", "1e200"}});
  form->Calculeaz1->trigger();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Floating point overflow."});
  EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("-2"));
  EXPECT_EQ(form->LabeledEdit4->text(), duration);
  EXPECT_TRUE(form->Salveazrezultatul1->isEnabled());
  EXPECT_EQ(LastComputation.value, QStringLiteral("-2"));
}

TEST_F(Window, BothTriggersComputeTheExactValueAndShowItsDuration) {
  struct Trigger {
    const char* name;
    std::function<void(TForm1&)> run;
  };
  for (const Trigger& trigger :
       std::vector<Trigger>{{"menu", [](TForm1& f) { f.Calculeaz1->trigger(); }},
                            {"button", [](TForm1& f) { f.Button7->click(); }}}) {
    EnterOrder(2);
    // 10^8 + 1, 10^8 / 10^8, 10^8 - 1: -1 only with extended products.
    Fill({{"100000001", "100000000"}, {"100000000", "99999999"}});
    trigger.run(*form);
    EXPECT_TRUE(boxes.empty()) << trigger.name;
    EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("-1")) << trigger.name;
    EXPECT_EQ(form->LabeledEdit3->pos(), QPoint(110, 110));
    EXPECT_EQ(form->LabeledEdit4->pos(), QPoint(110, 160));
    ExpectShown({"Label5", "ComboBox1", "Label6", "StringGrid1", "Button7", "LabeledEdit3",
                 "LabeledEdit4"});
    bool digits = !form->LabeledEdit4->text().isEmpty();
    for (QChar ch : form->LabeledEdit4->text()) digits = digits && ch.isDigit();
    EXPECT_TRUE(digits) << Utf8(form->LabeledEdit4->text());
    EXPECT_TRUE(form->Salveazdateinfiier1->isEnabled());
    EXPECT_TRUE(form->Salveazrezultatul1->isEnabled());
    EXPECT_EQ(At(Matrix, 0, 0), 100000001.0);
    EXPECT_EQ(LastComputation.order, 2);
    EXPECT_EQ(LastComputation.value, QStringLiteral("-1"));
    EXPECT_EQ(LastComputation.cells,
              (std::vector<QString>{"100000001", "100000000", "100000000", "99999999"}));
    // Each box carries its caption 3 px above it: three rows of pixels between them.
    for (const TLabeledEdit* edit : {form->LabeledEdit3, form->LabeledEdit4}) {
      const QLabel* caption = edit->EditLabel();
      EXPECT_TRUE(caption->isVisible()) << Utf8(edit->objectName());
      EXPECT_EQ(caption->x(), edit->x()) << Utf8(edit->objectName());
      EXPECT_EQ(edit->y() - (caption->geometry().bottom() + 1), 3) << Utf8(edit->objectName());
    }
  }
}

// The processor time this thread has used, in milliseconds.
double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The duration shown is the time the determinant took, read from a clock that runs: at order
// 10, which takes milliseconds, no less than half the processor time of the fastest of five
// direct runs of the same determinant (less a millisecond for the counter's steps), and no more
// than the whole command took. Processor time, not the clock's: on a busy machine the direct
// runs may wait for a processor far longer than the window's run did, but the window's run
// took at least the processor time its work needs.
TEST_F(Window, TheDurationShownIsTheComputationsOwn) {
  EnterOrder(10);
  std::vector<std::vector<QString>> rows(10);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) rows[r].push_back(QString::number((r * 7 + c * 3) % 11 + 1));
  }
  Fill(rows);
  QElapsedTimer command;
  command.start();
  form->Calculeaz1->trigger();
  const qint64 commandMs = command.elapsed();
  ASSERT_TRUE(boxes.empty()) << BoxTexts().front();
  bool isNumber = false;
  const qint64 shown = form->LabeledEdit4->text().toLongLong(&isNumber);
  ASSERT_TRUE(isNumber) << Utf8(form->LabeledEdit4->text());

  double fastestMs = 1e9;
  for (int run = 0; run < 5; ++run) {
    const double start = ThreadCpuMs();
    const double value = Determinant(Order, Matrix);
    fastestMs = std::min(fastestMs, ThreadCpuMs() - start);
    ASSERT_EQ(QString::fromStdString(FloatToStr(value)), form->LabeledEdit3->text());
  }
  EXPECT_LE(shown, commandMs + 1);
  EXPECT_GE(shown, static_cast<qint64>(fastestMs / 2) - 1)
      << "fastest direct run: " << fastestMs << " ms of processor time";
}

// The example a first user meets, start to end through the window; the test run also runs
// it in the 64-bit ARM build under the emulator.
TEST_F(Window, ComputesTheOrder3Example) {
  EnterOrder(3);
  Fill({{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "10"}});
  form->Button7->click();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("-3"));
  EXPECT_TRUE(form->LabeledEdit3->isVisible());
}

TEST_F(Window, AFailureAfterASuccessKeepsTheEarlierDuration) {
  EnterOrder(1);
  Fill({{"2.5"}});
  form->Button7->click();
  const QString duration = form->LabeledEdit4->text();
  ASSERT_EQ(form->LabeledEdit3->text(), QStringLiteral("2.5"));
  form->StringGrid1->SetCells(0, 0, QString());
  form->Button7->click();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Nu ati introdus elementul din pozitia (1,1)!"});
  EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("EROARE!"));
  EXPECT_TRUE(form->LabeledEdit4->isVisible());
  EXPECT_EQ(form->LabeledEdit4->text(), duration);
  EXPECT_EQ(form->LabeledEdit4->pos(), QPoint(76, 160));
  EXPECT_FALSE(form->Salveazdateinfiier1->isEnabled());
  EXPECT_FALSE(form->Salveazrezultatul1->isEnabled());
  EXPECT_EQ(LastComputation.value, QStringLiteral("2.5"));
}

TEST_F(Window, NumbersFollowTheUsersDecimalSeparator) {
  DecimalSeparator = ',';
  EnterOrder(2);
  Fill({{"0,5", "1"}, {"1", "0,25"}});
  form->Calculeaz1->trigger();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("-0,875"));
}

// Qt reports a change of the user's locale to the application object.
TEST_F(Window, TheDecimalSeparatorIsReadAgainWhenTheLocaleChanges) {
  const QByteArray saved = qgetenv("LC_ALL");
  qputenv("LC_ALL", "ro_RO.UTF-8");
  QEvent change(QEvent::LocaleChange);
  QCoreApplication::sendEvent(qApp, &change);
  EXPECT_EQ(DecimalSeparator, ',');
  qputenv("LC_ALL", "C");
  QCoreApplication::sendEvent(qApp, &change);
  EXPECT_EQ(DecimalSeparator, '.');
  if (saved.isNull()) {
    qunsetenv("LC_ALL");
  } else {
    qputenv("LC_ALL", saved);
  }
}

TEST_F(Window, ACellBeingTypedIntoCountsWhenCalculateIsChosenFromTheMenu) {
  EnterOrder(1);
  form->StringGrid1->setFocus();
  form->StringGrid1->setCurrentCell(0, 0);
  // The first key opens the cell's editor, which takes the following ones.
  QTest::keyClick(form->StringGrid1, Qt::Key_Minus);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
  // The cell editor is open.
  ASSERT_NE(form->StringGrid1->indexWidget(form->StringGrid1->currentIndex()), nullptr);
  form->Calculeaz1->trigger();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("-42"));
}

// A command that fills or empties the grid while a cell's editor is open: the typed text
// must not land in the grid afterwards, when the focus moves on. The cell already holds the
// text the command writes, so only the editor differs from it.
TEST_F(Window, ACellBeingTypedIntoDoesNotOutliveACommandThatRefillsTheGrid) {
  struct Case {
    const char* name;
    std::function<void(TForm1&)> run;
    QString cell;  // (0, 0) before the typing, and once the focus has left the editor
  };
  const std::vector<Case> cases = {
      // The wheel over the order box picks without taking the focus.
      {"order picked again", [this](TForm1&) { PickOrder(1); }, QString()},
      {"save data screen", [](TForm1& f) { f.Salveazdateinfiier1->trigger(); }, "4"},
      {"save result screen", [](TForm1& f) { f.Salveazrezultatul1->trigger(); }, "4"},
  };
  for (const Case& c : cases) {
    EnterOrder(1);
    Fill({{"4"}});
    form->Button7->click();
    ASSERT_EQ(form->LabeledEdit3->text(), QStringLiteral("4"));
    form->StringGrid1->SetCells(0, 0, c.cell);
    form->StringGrid1->setFocus();
    form->StringGrid1->setCurrentCell(0, 0);
    QTest::keyClick(form->StringGrid1, Qt::Key_9);
    ASSERT_NE(form->StringGrid1->indexWidget(form->StringGrid1->currentIndex()), nullptr);
    c.run(*form);
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(form->StringGrid1->Cells(0, 0), c.cell) << c.name;
  }
  EXPECT_TRUE(boxes.empty());
}

// The difference itself is TickDifference's (platform tests); the text shows all of it.
TEST(Duration, ShowsTheWholeTickDifferenceAlsoAbove2To31) {
  struct Case {
    std::uint32_t t1, t2;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {4294967290u, 5u, "11"}, {0u, 3000000000u, "3000000000"}, {1u, 0u, "4294967295"}}) {
    EXPECT_EQ(DurationText(c.t1, c.t2), c.text);
  }
}

// ---- The grid's keys and clipboard

// Opens the editor of the grid's cell (col, row) by typing text into it.
void TypeIntoCell(TStringGrid* grid, int col, int row, const QString& text) {
  grid->setFocus();
  grid->setCurrentCell(row, col);
  QTest::keyClicks(grid, text.left(1));
  QTest::keyClicks(grid->indexWidget(grid->currentIndex()), text.mid(1));
}

QWidget* OpenEditor(TStringGrid* grid) { return grid->indexWidget(grid->currentIndex()); }

// Tab in a cell being typed into is the Tab of the grid: the typed value is taken in and the
// focus goes where it goes from a grid that is not being typed into.
TEST_F(Window, TabAndShiftTabInACellBeingTypedIntoTakeItInAndLeaveTheGrid) {
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    EnterOrder(3);
    form->StringGrid1->setFocus();
    QTest::keyClick(form->StringGrid1, key);
    QWidget* fromIdleGrid = QApplication::focusWidget();
    ASSERT_NE(fromIdleGrid, form->StringGrid1);

    EnterOrder(3);
    TypeIntoCell(form->StringGrid1, 2, 2, QStringLiteral("10"));
    ASSERT_NE(OpenEditor(form->StringGrid1), nullptr);
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(QApplication::focusWidget(), fromIdleGrid) << key;
    EXPECT_EQ(OpenEditor(form->StringGrid1), nullptr) << key;
    EXPECT_EQ(form->StringGrid1->Cells(2, 2), QStringLiteral("10")) << key;
    EXPECT_EQ(form->StringGrid1->currentRow(), 2);
    EXPECT_EQ(form->StringGrid1->currentColumn(), 2);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        if (r != 2 || c != 2) {
          EXPECT_EQ(form->StringGrid1->Cells(c, r), QString());
        }
      }
    }
  }
  // On the entry screen Tab leads to "Calculeaza", and Enter there computes.
  EnterOrder(1);
  TypeIntoCell(form->StringGrid1, 0, 0, QStringLiteral("-7"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->Button7);
  QTest::keyClick(form->Button7, Qt::Key_Return);
  EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("-7"));
}

// The editor is named as the messages name its cell, row before column, from 1, also where
// the number has two digits.
TEST_F(Window, TheCellEditorIsNamedByRowThenColumnFromOne) {
  EnterOrder(10);
  TStringGrid* grid = form->StringGrid1;
  TypeIntoCell(grid, 2, 9, QStringLiteral("5"));
  QWidget* editor = OpenEditor(grid);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->accessibleName(), QStringLiteral("Elementul din pozitia (10,3)"));
}

// The editor covers its cell and no more, whatever it holds, so a click on the next cell
// reaches that cell: the edit ends with the typed text taken in, and the next key types there.
TEST_F(Window, TheCellEditorStaysInsideItsCellAndAClickBesideItMovesOn) {
  EnterOrder(3);
  TStringGrid* grid = form->StringGrid1;
  TypeIntoCell(grid, 0, 0, QStringLiteral("123456789012"));
  auto* editor = qobject_cast<QLineEdit*>(OpenEditor(grid));
  ASSERT_NE(editor, nullptr);
  const QRect cell = grid->visualRect(grid->model()->index(0, 0));
  EXPECT_EQ(editor->geometry(), cell);
  EXPECT_EQ(editor->accessibleName(), QStringLiteral("Elementul din pozitia (1,1)"));
  const QPoint next = grid->visualRect(grid->model()->index(0, 1)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, next);
  EXPECT_EQ(OpenEditor(grid), nullptr);
  EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("123456789012"));
  EXPECT_EQ(grid->currentColumn(), 1);
  QTest::keyClicks(grid, QStringLiteral("7"));
  QTest::keyClick(OpenEditor(grid), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("7"));
  EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("123456789012"));
}

// A menu command chosen by its access keys while a cell is being typed into: the menu bar
// takes the focus for the keys, and gives it back to the editor before the command runs, as
// QMenuBar does. Calculate reads the typed text and leaves the focus on the grid; a refused
// exit leaves the edit open, text and all.
TEST_F(Window, AMenuCommandChosenByKeysDuringAnEditLeavesTheFocusInTheGrid) {
  struct Case {
    const char* name;
    QAction* TForm1::*command;
    bool editStaysOpen;
  };
  const std::vector<Case> cases = {
      {"Calculeaza", &TForm1::Calculeaz1, false},
      {"Iesire refused", &TForm1::Iesire1, true},
  };
  for (const Case& c : cases) {
    EnterOrder(1);
    TypeIntoCell(form->StringGrid1, 0, 0, QStringLiteral("-8"));
    QWidget* editor = OpenEditor(form->StringGrid1);
    ASSERT_NE(editor, nullptr);
    answers = {mrNo};
    form->MainMenu1->setFocus(Qt::MenuBarFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(OpenEditor(form->StringGrid1), editor) << c.name;
    editor->setFocus(Qt::MenuBarFocusReason);
    ((*form).*(c.command))->trigger();
    QApplication::processEvents();
    if (c.editStaysOpen) {
      EXPECT_EQ(OpenEditor(form->StringGrid1), editor) << c.name;
      EXPECT_EQ(form->focusWidget(), editor) << c.name;
      EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), QStringLiteral("-8")) << c.name;
    } else {
      EXPECT_EQ(OpenEditor(form->StringGrid1), nullptr) << c.name;
      EXPECT_EQ(form->focusWidget(), form->StringGrid1) << c.name;
      EXPECT_EQ(form->LabeledEdit3->text(), QStringLiteral("-8")) << c.name;
    }
    form->StringGrid1->CommitEdit();
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Parasiti aplicatia?"});
}

// A paste into a cell being typed into spreads its block over the grid as a paste into the
// grid does, in place of the typed text; no cell takes in a tab or a line end.
TEST_F(Window, APasteWhileACellIsBeingTypedIntoFillsTheBlockInPlaceOfTheTypedText) {
  struct Case {
    const char* name;
    QString clipboard;
    std::vector<std::vector<QString>> cells;  // the 3 x 3 grid afterwards
  };
  const std::vector<Case> cases = {
      {"tabbed lines",
       "1\t2\t3\r\n4\t5\t6\r\n7\r\n",
       {{"", "", ""}, {"", "1", "2"}, {"", "4", "5"}}},
      {"lines ended by CR alone", "1 2\r3 4\r", {{"", "", ""}, {"", "1", "2"}, {"", "3", "4"}}},
      {"one value", "8", {{"", "", ""}, {"", "8", ""}, {"", "", ""}}},
  };
  using Paste = std::function<void(QWidget * editor)>;
  const std::vector<std::pair<const char*, Paste>> ways = {
      {"Ctrl+V", [](QWidget* editor) { QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier); }},
      {"context menu",
       [](QWidget* editor) {
         QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                     editor->mapToGlobal(QPoint(2, 2)));
         QApplication::sendEvent(editor, &menuEvent);
         auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
         ASSERT_NE(menu, nullptr);
         QAction* paste = nullptr;
         for (QAction* action : menu->actions()) {
           if (action->text().startsWith(QStringLiteral("&Paste"))) paste = action;
         }
         ASSERT_NE(paste, nullptr);
         // A menu closes before its item acts.
         menu->close();
         paste->trigger();
       }},
  };
  for (const auto& [way, paste] : ways) {
    for (const Case& c : cases) {
      const std::string label = std::string(way) + ", " + c.name;
      EnterOrder(3);
      TypeIntoCell(form->StringGrid1, 1, 1, QStringLiteral("99"));
      QWidget* editor = OpenEditor(form->StringGrid1);
      ASSERT_NE(editor, nullptr);
      QApplication::clipboard()->setText(c.clipboard);
      paste(editor);
      QApplication::processEvents();
      EXPECT_EQ(OpenEditor(form->StringGrid1), nullptr) << label;
      for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
          EXPECT_EQ(form->StringGrid1->Cells(col, r), c.cells[r][col])
              << label << " at " << r << "," << col;
        }
      }
    }
  }
  // Text that would bring a tab or a line end into the editor is refused there.
  EnterOrder(2);
  TypeIntoCell(form->StringGrid1, 0, 0, QStringLiteral("5"));
  auto* editor = qobject_cast<QLineEdit*>(OpenEditor(form->StringGrid1));
  ASSERT_NE(editor, nullptr);
  for (const QString& text :
       {QStringLiteral("1\t2"), QStringLiteral("3\n"), QStringLiteral("\r")}) {
    editor->insert(text);
    EXPECT_EQ(editor->text(), QStringLiteral("5"));
  }
}

// Enter presses a focused push button as Space does; no button becomes a default button, so
// Enter in another control presses none.
TEST_F(Window, EnterPressesTheFocusedPushButtonOnly) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  EnterOrder(1);
  Fill({{"3"}});
  form->Button7->click();
  // The save buttons save into a folder of the test's own.
  form->LabeledEdit1->setText(folder.path());
  form->LabeledEdit2->setText(QStringLiteral("x"));
  for (QPushButton* button : {form->Button5, form->Button7, form->Button8, form->Button1}) {
    const std::string label = Utf8(button->text());
    button->setEnabled(true);
    button->show();
    QSignalSpy clicks(button, &QPushButton::clicked);
    // A save empties the name field, which greys its button.
    auto ready = [&] {
      form->LabeledEdit2->setText(QStringLiteral("x"));
      button->setEnabled(true);
    };
    ready();
    form->LabeledEdit2->show();
    form->LabeledEdit2->setFocus();
    QTest::keyClick(form->LabeledEdit2, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 0) << label;
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1) << label;
    ready();
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks.count(), 2) << label;
    EXPECT_FALSE(button->isDefault()) << label;
    EXPECT_FALSE(button->autoDefault()) << label;
  }
  EXPECT_TRUE(QFile::exists(folder.path() + "/x.txt"));
}

TEST_F(Window, PasteFillsFromTheCurrentCellClippedToTheGridAndCopyGivesTabbedLines) {
  EnterOrder(3);
  form->StringGrid1->SetCells(0, 0, QStringLiteral("kept"));
  form->StringGrid1->setFocus();
  form->StringGrid1->setCurrentCell(1, 1);
  QApplication::clipboard()->setText(QStringLiteral("1\t\t3\t4\r\n5\t6\t7\t8\r\n9\t10\r\n"));
  QTest::keyClick(form->StringGrid1, Qt::Key_V, Qt::ControlModifier);
  const std::vector<std::vector<QString>> expected = {
      {"kept", "", ""}, {"", "1", ""}, {"", "5", "6"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(form->StringGrid1->Cells(c, r), expected[r][c]);
  }
  // Text typed with blanks, any number of them.
  form->StringGrid1->setCurrentCell(0, 0);
  form->StringGrid1->PasteText(QStringLiteral("  -1   2.5 x\n0"));
  EXPECT_EQ(form->StringGrid1->Cells(0, 0), QStringLiteral("-1"));
  EXPECT_EQ(form->StringGrid1->Cells(2, 0), QStringLiteral("x"));
  EXPECT_EQ(form->StringGrid1->Cells(0, 1), QStringLiteral("0"));

  form->StringGrid1->clearSelection();
  form->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(0, 1, 2, 2), true);
  QTest::keyClick(form->StringGrid1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2.5\tx\n1\t\n5\t6"));
}

}  // namespace
