#include "ui/Unit1.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <cstdint>
#include <future>

#include "engine/determinant.h"
#include "numtext/numtext.h"
#include "platform/double.h"
#include "platform/exceptions.h"
#include "platform/tick_count.h"
#include "ui_Unit1.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "widgets/dialogs.h"
#include "widgets/jpeg.h"
#include "widgets/shell_views.h"

int GridTop = 0;
int SaveMode = 0;
TComputation LastComputation;
TForm1* Form1 = nullptr;

namespace {

// The client area under the menu bar, which the background picture fills at start.
constexpr int kClientWidth = 752;
constexpr int kClientHeight = 440;

QString ToQt(const std::string& text) { return QString::fromStdString(text); }
std::string FromQt(const QString& text) { return text.toStdString(); }

// Connects a signal to a handler through the guard, with the signal's source as the sender.
template <class Source, class Signal>
void Bind(TForm1* form, Source* source, Signal signal, void (TForm1::*handler)(QObject*)) {
  QObject::connect(source, signal, form,
                   [form, source, handler] { RunGuarded([&] { (form->*handler)(source); }); });
}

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

// The index of the item whose text the order box shows, or -1 for text that is no item.
int SelectedPosition(const QComboBox* box) {
  return box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// A built-in picture decoded and scaled once to the size its box shows it at on this
// screen's pixels, so that painting it scales nothing. Decoding starts no larger than that
// (libjpeg scales while it decodes: the 1920 x 1080 background comes out 960 x 540).
QImage ShownPicture(const QString& resource, QSize box, qreal pixelRatio, bool keepAspect) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) throw Exception("Cannot open " + resource.toStdString());
  const QSize device = (QSizeF(box) * pixelRatio).toSize();
  QImage decoded = DecodeJpeg(file.readAll(), device);
  const QSize target = keepAspect ? decoded.size().scaled(device, Qt::KeepAspectRatio) : device;
  QImage shown = decoded.size() == target
                     ? decoded
                     : decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  shown.setDevicePixelRatio(pixelRatio);
  return shown;
}

void SetSaveCommandsEnabled(bool enabled) {
  Form1->Salveazdateinfiier1->setEnabled(enabled);
  Form1->Salveazrezultatul1->setEnabled(enabled);
}

// The Calculate command, for the menu item and the button alike.
void Calculate() {
  TForm1& form = *Form1;
  if (ReadGrid()) {
    for (int i = 0; i < Order; ++i) {
      for (int j = 0; j < Order; ++j) At(Matrix, i, j) = ToDouble(StrToFloat(CellText(j, i)));
    }
    // Only the determinant and the showing of its value lie between the two readings.
    const std::uint32_t t1 = GetTickCount();
    const double value = Determinant(Order, Matrix);
    form.LabeledEdit3->setText(ToQt(FloatToStr(value)));
    const std::uint32_t t2 = GetTickCount();
    form.LabeledEdit4->move(ResultLeft(), GridTop + 108);
    form.LabeledEdit4->setText(ToQt(DurationText(t1, t2)));
    form.LabeledEdit4->show();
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
    form.LabeledEdit3->setText(QStringLiteral("EROARE!"));
    SetSaveCommandsEnabled(false);
  }
  form.LabeledEdit3->move(ResultLeft(), GridTop + 58);
  form.LabeledEdit3->show();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()) {
  Form1 = this;
  // The background is decoded on another thread while the controls are built; the window
  // shows it from its first paint.
  const qreal pixelRatio = qApp->devicePixelRatio();
  std::future<QImage> background =
      std::async(std::launch::async, ShownPicture, QStringLiteral(":/background.jpg"),
                 QSize(kClientWidth, kClientHeight), pixelRatio, false);
  ui_->setupUi(this);
  MainMenu1 = ui_->MainMenu1;
  File1 = ui_->File1;
  Incarcdatedinfisier1 = ui_->Incarcdatedinfisier1;
  Salveazdateinfiier1 = ui_->Salveazdateinfiier1;
  Introduceredate1 = ui_->Introduceredate1;
  Iesire1 = ui_->Iesire1;
  Prelucraredate1 = ui_->Prelucraredate1;
  Calculeaz1 = ui_->Calculeaz1;
  Salveazrezultatul1 = ui_->Salveazrezultatul1;
  Ajutor1 = ui_->Ajutor1;
  Descriereametodei1 = ui_->Descriereametodei1;
  Utilizareaaplicatiei1 = ui_->Utilizareaaplicatiei1;
  ShellTreeView1 = ui_->ShellTreeView1;
  ShellListView1 = ui_->ShellListView1;
  StringGrid1 = ui_->StringGrid1;
  Button5 = ui_->Button5;
  Label1 = ui_->Label1;
  Label2 = ui_->Label2;
  Label3 = ui_->Label3;
  Label4 = ui_->Label4;
  Button7 = ui_->Button7;
  ComboBox1 = ui_->ComboBox1;
  Label5 = ui_->Label5;
  Label6 = ui_->Label6;
  LabeledEdit1 = ui_->LabeledEdit1;
  LabeledEdit2 = ui_->LabeledEdit2;
  Button8 = ui_->Button8;
  ShellTreeView2 = ui_->ShellTreeView2;
  LabeledEdit3 = ui_->LabeledEdit3;
  LabeledEdit4 = ui_->LabeledEdit4;
  Button1 = ui_->Button1;
  Label7 = ui_->Label7;
  StaticText1 = ui_->StaticText1;
  Image1 = ui_->Image1;
  StaticText2 = ui_->StaticText2;
  Image2 = ui_->Image2;

  // Items added to a box select the first one; the order box starts with no text.
  ComboBox1->setCurrentIndex(-1);
  ShellTreeView1->SetShellListView(ShellListView1);
  ShellListView1->SetShellTreeView(ShellTreeView1);
  AssignAccessLetters(MainMenu1);
  RunGuarded([&] { Image2->SetPicture(background.get()); });
  // The formula is seen only on the method page.
  Image1->SetPictureLoader([image = Image1] {
    return ShownPicture(QStringLiteral(":/formula.jpg"), image->size(), image->devicePixelRatioF(),
                        true);
  });
  // Where the window was placed when it was drawn, not centred.
  move(277, 118);
  resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());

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
  QObject::connect(ComboBox1, &QComboBox::activated, this,
                   [this] { RunGuarded([this] { ComboBox1Change(ComboBox1); }); });
  QObject::connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this,
                   [this] { RunGuarded([this] { ComboBox1Change(ComboBox1); }); });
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

int ResultLeft() { return (Form1->StringGrid1->DefaultColWidth() + 2) * Order + 42; }

void HideAll() {
  TForm1& form = *Form1;
  for (QWidget* control : std::initializer_list<QWidget*>{
           form.Button5, form.Button7, form.Button8, form.Button1, form.ComboBox1, form.Label2,
           form.Label3, form.Label4, form.Label5, form.Label6, form.Label7, form.LabeledEdit1,
           form.LabeledEdit2, form.LabeledEdit3, form.LabeledEdit4, form.ShellTreeView1,
           form.ShellTreeView2, form.ShellListView1, form.StringGrid1}) {
    control->hide();
  }
  form.Calculeaz1->setEnabled(false);
  for (QWidget* control : std::initializer_list<QWidget*>{form.Image1, form.Image2,
                                                          form.StaticText1, form.StaticText2}) {
    control->hide();
  }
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
}

void TForm1::ComboBox1Change(QObject*) {
  const int position = SelectedPosition(ComboBox1);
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
