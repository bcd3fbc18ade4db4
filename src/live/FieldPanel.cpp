/*
 * Shows each camera frame's field map as words and a picture, and turns the changes between maps
 * into advice on how far to turn the screws. A new map replaces the latest one and refreshes the
 * advice. Learning is a cycle: a frame is made the start, one screw is turned, a newer frame
 * arrives, and the learn button hands it to the shared ScrewLearning object. Two counters tell
 * whether a frame has come since the start or the last learnt turn. Changing the number of screws
 * discards what was learnt but keeps the latest map.
 */
#include "live/FieldPanel.h"

#include "field/FieldPicture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace live
{

namespace
{
constexpr int PictureWidth = 480;

QString MapWords(const field::FieldMap &map)
{
    // An unfitted map leaves here with its message, before its coefficients and covariance are
    // indexed.
    if (!map.fitted)
        return QObject::tr("Field: no map (%1)").arg(QString::fromStdString(map.message));
    const field::MapValue c = map.centre();
    const field::MapValue tx = map.coefficient(1), ty = map.coefficient(2);
    // Coefficients 1 and 2 are the slopes of the focus error per pixel along x and y. The length
    // of that vector times 1000 is the tilt over 1000 px: slopes of 0.0003 and 0.0004 give 0.5.
    const double size = 1000.0 * std::hypot(tx.focusError, ty.focusError);
    // The tilt's sigma in its worst direction (the covariance's larger eigenvalue) bounds the
    // size's in any.
    const std::size_t n = map.coefficients.size();
    // The covariance is a flat n by n matrix, so the slopes' variances sit at 1 * n + 1 and 2 * n
    // + 2; these indexes need at least three coefficients.
    const double cxx = map.covariance[1 * n + 1], cyy = map.covariance[2 * n + 2],
                 cxy = map.covariance[1 * n + 2];
    // For variances 4 and 1 with no covariance the eigenvalue is 2.5 + 1.5 = 4. The max with zero
    // keeps a rounding error from handing the square root a negative number.
    const double sigma =
        1000.0 * std::sqrt(std::max(0.0, 0.5 * (cxx + cyy) + std::hypot(0.5 * (cxx - cyy), cxy)));
    // atan2 answers between -180 and 180 degrees. Negative angles gain a full turn, so slopes of 0
    // and -1 read as 270°, not -90°.
    double axis = std::atan2(ty.focusError, tx.focusError) * 180.0 / 3.14159265358979323846;
    if (axis < 0)
        axis += 360.0;
    return QObject::tr("Field: centre %1 ± %2 px; tilt %3 ± %4 px per 1000 px towards %5°; "
                       "%6 stars")
        .arg(QString::asprintf("%+.3f", c.focusError))
        .arg(c.sigma, 0, 'f', 3)
        .arg(size, 0, 'f', 3)
        .arg(sigma, 0, 'f', 3)
        .arg(axis, 0, 'f', 0)
        .arg(map.starsUsed);
}
} // namespace

FieldPanel::FieldPanel(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fieldPanel"));
    setWindowTitle(tr("Field Map"));
    auto *layout = new QVBoxLayout(this);
    m_words = new QLabel(this);
    m_words->setObjectName(QStringLiteral("fieldWords"));
    m_words->setWordWrap(true);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("fieldPicture"));
    m_picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_words);
    layout->addWidget(m_picture);
    layout->addWidget(BuildLearning());
    // Has to follow BuildLearning, whose widgets it reads and fills.
    ResetLearning();
}

QWidget *FieldPanel::BuildLearning()
{
    auto *box = new QGroupBox(tr("Learn the screws"), this);
    auto *form = new QFormLayout(box);
    m_screws = new QSpinBox(box);
    m_screws->setObjectName(QStringLiteral("fieldScrews"));
    m_screws->setRange(2, 4);
    m_screws->setValue(3);
    form->addRow(tr("Screws"), m_screws);
    m_start = new QPushButton(tr("Ma&ke this frame the start"), box);
    m_start->setObjectName(QStringLiteral("fieldStart"));
    m_start->setToolTip(tr("The map the next turn of a screw is measured from."));
    form->addRow(m_start);
    auto *turnRow = new QHBoxLayout;
    m_screw = new QComboBox(box);
    m_screw->setObjectName(QStringLiteral("fieldScrew"));
    m_turns = new QDoubleSpinBox(box);
    m_turns->setObjectName(QStringLiteral("fieldTurns"));
    m_turns->setRange(-5.0, 5.0);
    m_turns->setDecimals(2);
    m_turns->setSingleStep(0.25);
    m_turns->setValue(0.5);
    m_turns->setSuffix(tr(" turns"));
    turnRow->addWidget(m_screw);
    auto *turnedBy = new QLabel(tr("turned by"), box);
    turnedBy->setBuddy(m_turns);
    turnRow->addWidget(turnedBy);
    turnRow->addWidget(m_turns);
    form->addRow(tr("Screw"), turnRow);
    m_learn = new QPushButton(tr("&Just turned: learn from this frame"), box);
    m_learn->setObjectName(QStringLiteral("fieldLearn"));
    m_learn->setToolTip(tr("Turn the screw by the amount set, take a frame, then press this: "
                           "the change of the map is that screw's effect."));
    form->addRow(m_learn);
    m_learnt = new QLabel(box);
    m_learnt->setObjectName(QStringLiteral("fieldLearnt"));
    m_learnt->setWordWrap(true);
    form->addRow(m_learnt);
    m_advice = new QLabel(box);
    m_advice->setObjectName(QStringLiteral("fieldAdvice"));
    m_advice->setWordWrap(true);
    form->addRow(m_advice);
    // Connected after the default of 3 is set and the labels exist, because ResetLearning writes
    // to them.
    connect(m_screws, &QSpinBox::valueChanged, this, [this] { ResetLearning(); });
    connect(m_start, &QPushButton::clicked, this, [this] { StartFromLatest(); });
    connect(m_learn, &QPushButton::clicked, this, [this] { LearnFromLatest(); });
    return box;
}

// Starts learning afresh for the number of screws now set. The new ScrewLearning replaces the old
// reference and effects, so the user has to start from a frame again.
void FieldPanel::ResetLearning()
{
    m_learning = field::ScrewLearning(m_screws->value());
    m_screw->clear();
    for (int s = 1; s <= m_screws->value(); ++s)
        m_screw->addItem(tr("Screw %1").arg(s));
    m_referenceCount = 0;
    m_learnt->setText(tr("Nothing learnt yet: start from a frame, turn one screw, take a frame "
                         "and learn from it."));
    ShowAdvice();
}

void FieldPanel::ShowField(const CameraField &field)
{
    // LearnFromLatest compares these counts, not the maps themselves, to see whether a newer frame
    // has come.
    ++m_latestCount;
    m_latest = field.map;
    m_words->setText(MapWords(field.map));
    const QImage picture = field::DrawFieldPicture(
        {field.width, field.height, field.stars.stars, field.map, {}, std::nullopt, std::nullopt});
    // Wide pictures shrink to 480 px and narrower ones keep their width: 2000 becomes 480, 300
    // stays 300. A null picture leaves the previous one on show.
    if (!picture.isNull())
        m_picture->setPixmap(QPixmap::fromImage(picture.scaledToWidth(
            std::min(PictureWidth, picture.width()), Qt::SmoothTransformation)));
    ShowAdvice();
}

void FieldPanel::StartFromLatest()
{
    // An empty answer means the map was accepted; otherwise it is the reason shown to the user,
    // and the reference count stays as it was.
    const std::string why = m_latest ? m_learning.setReference(*m_latest)
                                     : std::string("no frame has been read as a field yet");
    if (!why.empty())
    {
        m_learnt->setText(tr("Not started: %1").arg(QString::fromStdString(why)));
        return;
    }
    // Ties the start to this frame: started at frame 4, learning is refused until frame 5 has been
    // shown.
    m_referenceCount = m_latestCount;
    m_learnt->setText(tr("Started from this frame: turn one screw, take a frame, learn."));
}

// Credits the change of the map to the chosen screw and the turns entered. The checks follow the
// order of the user's steps: a start, then a newer frame, then whatever learn itself refuses. The
// list's index serves as the screw number, counted from 0 although the labels count from 1. A
// refusal leaves the counts alone, so the turns can be corrected and the same frame tried again.
void FieldPanel::LearnFromLatest()
{
    std::string why;
    if (!m_learning.hasReference())
        why = "start from a frame first";
    else if (!m_latest || m_latestCount == m_referenceCount)
        why = "take a frame after turning the screw";
    else
        why = m_learning.learn(m_screw->currentIndex(), m_turns->value(), *m_latest);
    if (!why.empty())
    {
        m_learnt->setText(tr("Not learnt: %1").arg(QString::fromStdString(why)));
        return;
    }
    // This frame is now used up: a second press is refused until another frame arrives.
    m_referenceCount = m_latestCount;
    QStringList learnt;
    for (int s = 0; s < m_learning.screws(); ++s)
        if (m_learning.effect(s))
            learnt << tr("screw %1").arg(s + 1);
    m_learnt->setText(tr("Learnt: %1.").arg(learnt.join(QStringLiteral(", "))));
    // The next screw not learnt yet, as the user would turn them one after another.
    for (int k = 1; k <= m_learning.screws(); ++k)
    {
        // Searches onward from the current screw and wraps round: with three screws and index 2
        // just learnt, it tries 0, then 1, then 2. Once all are learnt the choice stays put.
        const int next = (m_screw->currentIndex() + k) % m_learning.screws();
        if (!m_learning.effect(next))
        {
            m_screw->setCurrentIndex(next);
            break;
        }
    }
    ShowAdvice();
}

// Works from the latest map and the effects learnt, so it has to run after either changes. When no
// turns can be given, the label shows the reason instead.
void FieldPanel::ShowAdvice()
{
    if (!m_latest)
    {
        m_advice->clear();
        return;
    }
    const field::SquaringAdvice advice = m_learning.turnsToSquare(*m_latest);
    if (advice.turns.empty())
    {
        m_advice->setText(tr("Turns to square: %1").arg(QString::fromStdString(advice.message)));
        return;
    }
    // The sign tells which way to turn, and asprintf is used because arg() cannot write a plus:
    // 0.25 turns shows as +0.250 and +90°.
    QStringList lines;
    for (const field::LearntTurn &t : advice.turns)
        lines << tr("Screw %1: %2 ± %3 turns (%4°)")
                     .arg(t.screw + 1)
                     .arg(QString::asprintf("%+.3f", t.turns))
                     .arg(t.sigmaTurns, 0, 'f', 3)
                     .arg(QString::asprintf("%+.0f", 360.0 * t.turns));
    lines << (advice.centreKept
                  ? tr("in the sense each was turned while learnt; the centre's focus stays.")
                  : tr("in the sense each was turned while learnt; the centre's focus moves "
                       "(learn a third screw to hold it)."));
    m_advice->setText(tr("Turns to square:\n") + lines.join('\n'));
}

} // namespace live
