// The two help pages and the exit.
#include <QString>

#include "ui/Unit1.h"
#include "widgets/dialogs.h"

namespace {

// Each carriage return in a page's text starts a new line; two leave an empty one.
const QChar kReturn(13);
// The usage page's bullet, U+00BB, written straight before each paragraph's first word.
const QChar kBullet(0x00BB);

}  // namespace

void TForm1::Descriereametodei1Click(QObject* /*Sender*/) {
  HideAll();
  // Built from its first piece each time, so choosing the page again shows it once.
  QString text =
      "Calculul determinantului se face folosind un algoritm recursiv care are la baza "
      "dezvoltarea unui determinant dupa o linie (coloana). ";
  text += kReturn;
  text += "Aplicatia foloseste dezvoltarea determinantului dupa prima linie. ";
  text += kReturn;
  text += "Formula de calcul este:";
  StaticText1->SetCaption(text);
  Image1->show();
  StaticText1->show();
  // The page has no control to use; a reader starts reading at its text. Tab still passes
  // the text by.
  StaticText1->setFocus(Qt::OtherFocusReason);
}

void TForm1::Utilizareaaplicatiei1Click(QObject* /*Sender*/) {
  HideAll();
  const char* const paragraphs[] = {
      "Aplicatia permite calcularea valorii determinantilor de ordin cel mult 10.",
      "Datele de intrare (ordinul determinantului si elementele acestuia) pot fi introduse in "
      "momentul executiei sau pot fi incarcate dintr-un fisier text.",
      "Structura fisierului este naturala: pe prima linie se scrie ordinul determinantului, "
      "liniile urmatoare cuprinzand elementele, separate cu spatiu, organizate pe linii si "
      "coloane.",
      "Aplicatia permite salvarea datelor (ordinul si elemetele determinantului) si a "
      "rezultatului (valoarea determinantului) in fisiere text (cu extensia .txt).",
      "Pentru numerele reale cu zecimale, marca zecimala (\".\" sau \",\") trebuie sa fie in "
      "corcondanta cu configurarea sistemului de operare.",
      "Aplicatia afiseaza si timpul de executie (in milisecunde). Acesta este semnificativ "
      "pentru valori mari ale ordinului determinantului (n>7).",
  };
  // The first paragraph replaces what the page held; each later one follows an empty line.
  QString text;
  for (const char* paragraph : paragraphs) {
    if (!text.isEmpty()) text += QString(2, kReturn);
    text += kBullet;
    text += QString::fromLatin1(paragraph);
  }
  StaticText2->SetCaption(text);
  StaticText2->show();
  StaticText2->setFocus(Qt::OtherFocusReason);
}

void TForm1::Iesire1Click(QObject* /*Sender*/) {
  // "&No", Esc and the close box all refuse.
  if (MessageDlg("Parasiti aplicatia?", mtConfirmation, mbYes | mbNo) != mrYes) return;
  HideAll();
  Image2->show();
  // However the farewell box is closed, the program ends.
  MessageDlg("Acesta este modelul pentru Calcul Numeric!", mtCustom, mbOK);
  close();
}
