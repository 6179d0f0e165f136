/*
 * Shows a raised panel with a caption and one button per offered word, refreshed from the game
 * extras each time ShowChoice is called. The buttons are rebuilt only when the offered list
 * differs from the last one shown, and each click emits chosen with that word's index. The panel
 * starts hidden and hides again whenever the extras hold no words.
 */
#include "client/ui/WordChoiceBar.h"

#include "client/core/ClientTexts.h"
#include "client/core/GameExtras.h"
#include "client/core/LineText.h"

#include <QHBoxLayout>

namespace dv::client {

using linetext::S;
using linetext::W;

WordChoiceBar::WordChoiceBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraWordChoice"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    labChooseWord = new QLabel(this);
    labChooseWord->setObjectName(QStringLiteral("labChooseWord"));
    row->addWidget(labChooseWord);
    // The stretch stays last; buttons are inserted before it, so they pack to the left after the
    // caption.
    row->addStretch();
    hide();
}

void WordChoiceBar::ShowChoice(const GameExtras& extras)
{
    const QList<QByteArray>& words = extras.wordChoices();
    if (words.isEmpty()) {
        hide();
        return;
    }
    // Comparing with the stored list keeps the same buttons across repeated refreshes, so a
    // countdown tick does not recreate them or drop a press.
    if (words != m_words) {
        m_words = words;
        qDeleteAll(cmdWords);
        cmdWords.clear();
        auto* row = static_cast<QHBoxLayout*>(layout());
        for (int index = 0; index < words.size(); ++index) {
            // A word is shown as it is: "&" would otherwise mark a shortcut.
            auto* button = new QPushButton(W(words[index]).replace(QLatin1Char('&'), QLatin1String("&&")), this);
            button->setObjectName(QStringLiteral("cmdWord"));
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QPushButton::clicked, this, [this, index] { emit chosen(index); });
            // count() - 1 is the stretch's place. With the caption, two buttons and the stretch,
            // count is 4, so the third button goes in at 3.
            row->insertWidget(row->count() - 1, button);
            cmdWords.append(button);
        }
    }
    // Once a choice has been sent, every button greys out together.
    for (QPushButton* button : cmdWords)
        button->setEnabled(!extras.choiceSent());
    const int seconds = extras.choiceSecondsLeft();
    QString caption = S(text::kChooseYourWord);
    // A negative count leaves out the bracketed time; 7 gives "(7" followed by the short unit and
    // "):".
    if (seconds >= 0)
        caption += QStringLiteral(" (%1%2):").arg(seconds).arg(S(text::kSecondsShort));
    labChooseWord->setText(caption);
    show();
    // raise keeps the bar above the pad it is laid over.
    raise();
}

} // namespace dv::client
