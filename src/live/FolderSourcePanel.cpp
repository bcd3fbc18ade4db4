/*
 * Builds the controls for a watched folder and turns clicks into requests, holding no watch state
 * beyond what its widgets show. Watch, Stop and Night only emit signals; whoever owns the watch
 * answers through ShowWatching, ShowStatus and the two summary lines. Choosing a folder merely
 * fills in the field, and nothing is watched until Watch is pressed.
 */
#include "live/FolderSourcePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace live
{

FolderSourcePanel::FolderSourcePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("folderSourcePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *intro = new QLabel(tr("Each frame your capture program saves into this folder, or a "
                                "folder below it, is read once it is written."),
                             this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *folderLabel = new QLabel(tr("Fra&mes saved in:"), this);
    column->addWidget(folderLabel);
    auto *folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    // The label's mnemonic then moves the focus into the field.
    folderLabel->setBuddy(m_folder);
    m_folder->setObjectName(QStringLiteral("watchedFolder"));
    m_folder->setPlaceholderText(tr("the folder the frames are saved into"));
    m_choose = new QPushButton(tr("Choose..."), this);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_choose);
    column->addLayout(folderRow);

    auto *buttons = new QHBoxLayout;
    m_watch = new QPushButton(tr("Watc&h"), this);
    m_watch->setObjectName(QStringLiteral("watchFolder"));
    m_stop = new QPushButton(tr("Stop watching"), this);
    m_stop->setObjectName(QStringLiteral("stopWatching"));
    m_night = new QPushButton(tr("&Night..."), this);
    m_night->setObjectName(QStringLiteral("showNight"));
    m_night->setToolTip(tr("What the frames teach: each filter's offset and the drift of best "
                           "focus with temperature"));
    buttons->addWidget(m_watch);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    buttons->addWidget(m_night);
    column->addLayout(buttons);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("folderStatus"));
    m_status->setWordWrap(true);
    m_lastFrame = new QLabel(this);
    m_lastFrame->setObjectName(QStringLiteral("folderLastFrame"));
    m_lastFrame->setWordWrap(true);
    m_nightSummary = new QLabel(this);
    m_nightSummary->setObjectName(QStringLiteral("folderNightSummary"));
    m_nightSummary->setWordWrap(true);
    column->addWidget(m_status);
    column->addWidget(m_lastFrame);
    column->addWidget(m_nightSummary);
    column->addStretch(1);
    setMinimumWidth(320);

    connect(m_choose, &QPushButton::clicked, this, &FolderSourcePanel::ChooseFolder);
    // An empty path is sent on as it is: the receiver answers it with a message.
    connect(m_watch, &QPushButton::clicked, this,
            [this] { emit WatchRequested(m_folder->text().trimmed()); });
    // Enter goes through the button, and click does nothing on a disabled one, so Enter in the
    // field cannot start a second watch while one is on.
    connect(m_folder, &QLineEdit::returnPressed, m_watch, &QPushButton::click);
    connect(m_stop, &QPushButton::clicked, this, &FolderSourcePanel::StopRequested);
    connect(m_night, &QPushButton::clicked, this, &FolderSourcePanel::NightRequested);
    // Starts with Stop disabled and the panel hidden, until the folder is chosen as the source.
    ShowWatching(false);
    setVisible(false);
}

QString FolderSourcePanel::Folder() const
{
    // Trimmed just as WatchRequested sends it, so both give the same path.
    return m_folder->text().trimmed();
}

void FolderSourcePanel::ShowWatching(bool watching)
{
    // Watch and Stop are never enabled together. The field is made read-only, not disabled, so the
    // path can still be selected and copied during a watch.
    m_watch->setEnabled(!watching);
    m_choose->setEnabled(!watching);
    m_folder->setReadOnly(watching);
    m_stop->setEnabled(watching);
}

void FolderSourcePanel::ShowStatus(const QString &text, bool problem)
{
    // A problem is set inside a span of its own, so the text is escaped first: a "<" in a folder's
    // name would otherwise be taken for the start of a tag.
    m_status->setText(
        problem ? QStringLiteral("<span style='color:#c00000'>%1</span>").arg(text.toHtmlEscaped())
                : text.toHtmlEscaped());
}

void FolderSourcePanel::ShowLastFrame(const QString &text)
{
    // An empty text blanks the line, which is how a new watch clears what the last one left.
    m_lastFrame->setText(text);
}

void FolderSourcePanel::ShowNightSummary(const QString &text)
{
    m_nightSummary->setText(text);
}

void FolderSourcePanel::ChooseFolder()
{
    // Opens at the path already in the field, or at the home folder when there is none.
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Read the frames saved into"),
        m_folder->text().isEmpty() ? QDir::homePath() : m_folder->text());
    // A cancelled dialog returns an empty path, and the field then keeps what it had.
    if (!folder.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(folder));
}

} // namespace live
