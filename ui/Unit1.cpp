#include "ui/Unit1.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <cstdint>
#include <future>

#include "engine/determinant.h"
#include "numtext/numtext.h"
#include "platform/double.h"
#include "platform/exceptions.h"
#include "platform/tick_count.h"
#include "ui_Unit1.h"
#include "widgets/accessibility.h"
#include "widgets/appearance.h"
#include "widgets/application.h"
#include "widgets/buttons.h"
#include "widgets/dialogs.h"
#include "widgets/folder_views.h"
#include "widgets/jpeg.h"
#include "widgets/labels.h"
#include "widgets/menus.h"
#include "widgets/order_box.h"

int GridTop = 0;
int SaveMode = 0;
TComputation LastComputation;
TForm1* Form1 = nullptr;

namespace {

// The client area under the menu bar, which the background picture fills at start.
constexpr int kClientWidth = 752;
constexpr int kClientHeight = 440;
// The space between the grid and the column of Button7 and the result boxes.
constexpr int kResultGap = 30;

QString ToQt(const std::string& text) { return QString::fromStdString(text); }
std::string FromQt(const QString& text) { return text.toStdString(); }

std::string CellText(int col, int row) { return FromQt(Form1->StringGrid1->Cells(col, row)); }

// GCC 12 at -O3 reports a false -Wrestrict inside std::string for "(" + text (GCC bug
// 105329): the two buffers it says may overlap are a literal and a new string.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string Position(int i, int j) { return "(" + IntToStr(i) + "," + IntToStr(j) + ")"; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The Calculate command, for the menu item and the button alike.
void Calculate() {
  TForm1& form = *Form1;
  // Shown before its text is set, so that the reader hears the new text: a hidden box's
  // changes are dropped. An overflow in the determinant leaves the screen as it was.
  const auto showValue = [&form](const QString& text) {
    form.LabeledEdit3->move(ResultLeft(), GridTop + 58);
    form.LabeledEdit3->show();
    form.LabeledEdit3->setText(text);
  };
  if (ReadGrid()) {
    for (int i = 0; i < Order; ++i) {
      for (int j = 0; j < Order; ++j) At(Matrix, i, j) = ToDouble(StrToFloat(CellText(j, i)));
    }
    // Only the determinant and the showing of its value lie between the two readings.
    const std::uint32_t t1 = GetTickCount();
    const double value = Determinant(Order, Matrix);
    showValue(ToQt(FloatToStr(value)));
    const std::uint32_t t2 = GetTickCount();
    form.LabeledEdit4->move(ResultLeft(), GridTop + 108);
    form.LabeledEdit4->show();
    form.LabeledEdit4->setText(ToQt(DurationText(t1, t2)));
    SetSaveCommandsEnabled(true);

    TComputation computation;
    computation.order = Order;
    computation.matrix = Matrix;
    for (int r = 0; r < Order; ++r) {
      for (int c = 0; c < Order; ++c) computation.cells.push_back(form.StringGrid1->Cells(c, r));
    }
    computation.value = form.LabeledEdit3->text();
    LastComputation = std::move(computation);
  } else {
    showValue(QStringLiteral("EROARE!"));
    SetSaveCommandsEnabled(false);
  }
  // The focus stays where the command was given (the button, the grid): the reader hears the
  // value there. "Valoarea determinantului este -2"
  Announce(form.LabeledEdit3->Caption() + QLatin1Char(' ') + form.LabeledEdit3->text());
}

}  // namespace

// Sets the label's letters closer, by the least share that makes its text fit width.
void SetCloserToFit(QLabel* label, int width) {
  QFont font = label->font();
  for (qreal spacing = 100; label->sizeHint().width() > width && spacing > 90; spacing -= 0.5) {
    font.setLetterSpacing(QFont::PercentageSpacing, spacing - 0.5);
    label->setFont(font);
  }
}

void SetSaveCommandsEnabled(bool enabled) {
  Form1->Salveazdateinfiier1->setEnabled(enabled);
  Form1->Salveazrezultatul1->setEnabled(enabled);
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), form_(std::make_unique<Ui::TForm1>()) {
  Form1 = this;
  // The background is decoded on another thread while the controls are built; the window
  // shows it from its first paint.
  std::future<QImage> background =
      std::async(std::launch::async, ShownPicture, QStringLiteral(":/background.jpg"),
                 QSize(kClientWidth, kClientHeight), qApp->devicePixelRatio(), false);
  form_->setupUi(this);
  TakeComponents();
  AssignMenuAccessLetters();
  SetUpControls();
  LoadPictures([&background] { return background.get(); });
  resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
  // Where the window was placed when it was drawn, not centred, wherever that shows it
  // whole; on a smaller screen the least move that does.
  PlaceOnScreen(this, QPoint(277, 118));
  ConnectHandlers();
}

void TForm1::TakeComponents() {
  Incarcdatedinfisier1 = form_->Incarcdatedinfisier1;
  Salveazdateinfiier1 = form_->Salveazdateinfiier1;
  Introduceredate1 = form_->Introduceredate1;
  Iesire1 = form_->Iesire1;
  Calculeaz1 = form_->Calculeaz1;
  Salveazrezultatul1 = form_->Salveazrezultatul1;
  Descriereametodei1 = form_->Descriereametodei1;
  Utilizareaaplicatiei1 = form_->Utilizareaaplicatiei1;
  ScrollBox = form_->ScrollBox;
  Canvas = form_->Canvas;
  Image2 = form_->Image2;
  Label1 = form_->Label1;
  Label2 = form_->Label2;
  Label3 = form_->Label3;
  Label4 = form_->Label4;
  Label5 = form_->Label5;
  Label6 = form_->Label6;
  Label7 = form_->Label7;
  Image1 = form_->Image1;
  ShellTreeView1 = form_->ShellTreeView1;
  ShellListView1 = form_->ShellListView1;
  StringGrid1 = form_->StringGrid1;
  Button5 = form_->Button5;
  Button7 = form_->Button7;
  ComboBox1 = form_->ComboBox1;
  LabeledEdit1 = form_->LabeledEdit1;
  LabeledEdit2 = form_->LabeledEdit2;
  Button8 = form_->Button8;
  ShellTreeView2 = form_->ShellTreeView2;
  LabeledEdit3 = form_->LabeledEdit3;
  LabeledEdit4 = form_->LabeledEdit4;
  Button1 = form_->Button1;
  StaticText1 = form_->StaticText1;
  StaticText2 = form_->StaticText2;
  MainMenu1 = form_->MainMenu1;
  File1 = form_->File1;
  Prelucraredate1 = form_->Prelucraredate1;
  Ajutor1 = form_->Ajutor1;
}

void TForm1::AssignMenuAccessLetters() { AssignAccessLetters(MainMenu1); }

void TForm1::SetUpControls() {
  // Items added to a box select the first one; the order box starts with no text.
  ComboBox1->setCurrentIndex(-1);
  // Links both ways: the list follows the tree and the tree the list.
  ShellTreeView1->SetShellListView(ShellListView1);
  // The save screens grey the grid, whose numbers the user still reads there.
  StringGrid1->setPalette(WithReadableDisabledText(StringGrid1->palette()));
  for (QPushButton* button : {Button5, Button7, Button8, Button1}) PressOnEnter(button);
  StepFromShownText(ComboBox1);
  // "Ordinul determinantului n=" at left 10 was drawn to end before the order box at 196;
  // the fonts that stand in for the drawn one set it a few pixels wider, into the box.
  SetCloserToFit(Label5, 196 - 10 - 2);
}

void TForm1::LoadPictures(const std::function<QImage()>& background) {
  RunGuarded([&] { Image2->SetPicture(background()); });
  // The title stands on the background on the start and exit screens.
  KeepReadableOnPicture(Label1, Image2);
  // The formula is seen only on the method page.
  Image1->SetPictureLoader([image = Image1] {
    return ShownPicture(QStringLiteral(":/formula.jpg"), image->size(), image->devicePixelRatioF(),
                        true);
  });
}

void TForm1::ConnectHandlers() {
  Bind(this, Incarcdatedinfisier1, &QAction::triggered, &TForm1::Incarcdatedinfisier1Click);
  Bind(this, Salveazdateinfiier1, &QAction::triggered, &TForm1::Salveazdateinfiier1Click);
  Bind(this, Introduceredate1, &QAction::triggered, &TForm1::Introduceredate1Click);
  Bind(this, Iesire1, &QAction::triggered, &TForm1::Iesire1Click);
  Bind(this, Calculeaz1, &QAction::triggered, &TForm1::Calculeaz1Click);
  Bind(this, Salveazrezultatul1, &QAction::triggered, &TForm1::Salveazrezultatul1Click);
  Bind(this, Descriereametodei1, &QAction::triggered, &TForm1::Descriereametodei1Click);
  Bind(this, Utilizareaaplicatiei1, &QAction::triggered, &TForm1::Utilizareaaplicatiei1Click);
  Bind(this, ShellListView1, &TShellListView::Click, &TForm1::ShellListView1Click);
  Bind(this, ShellListView1, &TShellListView::DblClick, &TForm1::ShellListView1DblClick);
  Bind(this, Button5, &QPushButton::clicked, &TForm1::Button5Click);
  Bind(this, Button7, &QPushButton::clicked, &TForm1::Button7Click);
  // A pick from the list, and typing; never the program's own setting of the text. Leaving
  // the box or Enter after typing an item's text reports that item once more.
  Bind(this, ComboBox1, &QComboBox::activated, &TForm1::ComboBox1Change);
  Bind(this, ComboBox1->lineEdit(), &QLineEdit::textEdited, &TForm1::ComboBox1Change, ComboBox1);
  Bind(this, LabeledEdit2, &QLineEdit::textChanged, &TForm1::LabeledEdit2Change);
  Bind(this, Button8, &QPushButton::clicked, &TForm1::Button8Click);
  Bind(this, ShellTreeView2, &TShellTreeView::DblClick, &TForm1::ShellTreeView2DblClick);
  Bind(this, Button1, &QPushButton::clicked, &TForm1::Button1Click);
}

TForm1::~TForm1() {
  // Closing the window moves the focus away from the order box, which would report its
  // typed text once more to a window that is half gone.
  for (QObject* source : findChildren<QObject*>())
    QObject::disconnect(source, nullptr, this, nullptr);
  if (Form1 == this) Form1 = nullptr;
}

std::vector<QWidget*> WorkingControls() {
  const QObjectList& children = Form1->Canvas->children();
  std::vector<QWidget*> captions;
  for (QObject* child : children) {
    if (auto* edit = qobject_cast<TLabeledEdit*>(child)) captions.push_back(edit->EditLabel());
  }
  std::vector<QWidget*> controls;
  for (QObject* child : children) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control == nullptr || control == Form1->Label1 ||
        std::find(captions.begin(), captions.end(), control) != captions.end()) {
      continue;
    }
    controls.push_back(control);
  }
  return controls;
}

int ResultLeft() {
  const QRect grid = Form1->StringGrid1->geometry();
  return grid.x() + grid.width() + kResultGap;
}

void HideAll() {
  // Hiding the control that has the focus passes the focus on to the next control, which is
  // hidden in turn: a reader would hear every control of the old screen. The focus leaves
  // them once, and the new screen gives it to its first control.
  if (QWidget* focused = Form1->focusWidget(); focused && Form1->Canvas->isAncestorOf(focused))
    focused->clearFocus();
  for (QWidget* control : WorkingControls()) control->hide();
  Form1->Calculeaz1->setEnabled(false);
}

void TForm1::Introduceredate1Click(QObject*) {
  HideAll();
  SetSaveCommandsEnabled(false);
  StringGrid1->setEnabled(true);
  Label5->move(10, 4);
  Label5->show();
  ComboBox1->move(196, 4);
  ComboBox1->setCurrentIndex(-1);
  ComboBox1->setEditText(QString());
  ComboBox1->show();
  ComboBox1->setFocus(Qt::OtherFocusReason);
}

void TForm1::ComboBox1Change(QObject*) {
  const int position = ItemOfText(ComboBox1);
  if (position < 0) {
    // Text that names no order: nothing to type into and nothing to compute, until an
    // order is picked. Order follows the box all the same.
    Order = 0;
    for (QWidget* control : std::initializer_list<QWidget*>{Label6, StringGrid1, Button7,
                                                            LabeledEdit3, LabeledEdit4}) {
      control->hide();
    }
    Calculeaz1->setEnabled(false);
    return;
  }
  Label6->move(8, 30);
  Label6->show();
  // A reader names the grid by the caption it stands under.
  StringGrid1->setAccessibleName(Label6->text());
  Order = position + 1;
  // A cell still being typed into (the wheel picks an order without taking the focus) would
  // write its text into the emptied grid once the focus moves.
  StringGrid1->CommitEdit();
  StringGrid1->SetOrder(Order);
  StringGrid1->move(8, 52);
  for (int r = 0; r < Order; ++r) {
    for (int c = 0; c < Order; ++c) StringGrid1->SetCells(c, r, QString());
  }
  StringGrid1->show();
  GridTop = 52;
  Button7->move(ResultLeft(), GridTop);
  Button7->show();
  Calculeaz1->setEnabled(true);
  LabeledEdit3->hide();
  LabeledEdit4->hide();
}

bool ReadGrid() {
  Form1->StringGrid1->CommitEdit();
  bool result = true;
  if (Order <= 0) return result;
  for (int i = 1; i <= Order; ++i) {
    for (int j = 1; j <= Order; ++j) {
      const std::string text = CellText(j - 1, i - 1);
      if (text.empty()) {
        ShowMessage("Nu ati introdus elementul din pozitia " + Position(i, j) + "!");
        result = false;
        continue;
      }
      try {
        // An overflowing entry (1e309) raises EOverflow here, which ends the scan.
        At(Matrix, i - 1, j - 1) = ToDouble(StrToFloat(text));
      } catch (const EConvertError&) {
        ShowMessage("Elementul din pozitia " + Position(i, j) + " nu este un numar real!");
        result = false;
      }
    }
  }
  return result;
}

std::string DurationText(std::uint32_t t1, std::uint32_t t2) {
  return IntToStr(static_cast<std::int64_t>(TickDifference(t1, t2)));
}

void TForm1::Calculeaz1Click(QObject*) { Calculate(); }

void TForm1::Button7Click(QObject*) { Calculate(); }
