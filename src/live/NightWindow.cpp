/*
 * Builds the night window once and refills it from each fit it is given. Show writes the summary
 * and the two learned values as sentences, then hands the same fit to the filter table and the
 * plot, so all parts tell of one fit. A learned quantity carries either an estimate with its sigma
 * or a reason for lacking one; the labels print that reason, while the table shows a dash and puts
 * it in the tooltip.
 */
#include "live/NightWindow.h"

#include "live/NightPlot.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace live
{

// Value and sigma share the number of decimals, so with 2 decimals a sigma of 0.004 reads 0.00.
QString LearnedInWords(const night::Learned &learned, int decimals)
{
    if (!learned.estimate)
        return QObject::tr("unknown: %1").arg(QString::fromStdString(learned.reason));
    return QStringLiteral("%1 ± %2")
        .arg(learned.estimate->value, 0, 'f', decimals)
        .arg(learned.estimate->sigma, 0, 'f', decimals);
}

NightWindow::NightWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("nightWindow"));
    setWindowTitle(tr("Night"));
    auto *column = new QVBoxLayout(this);
    // The widgets have the window as parent, which deletes them, so the members are plain
    // pointers.
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("nightSummary"));
    m_summary->setWordWrap(true);
    m_pxPerStep = new QLabel(this);
    m_pxPerStep->setObjectName(QStringLiteral("nightPxPerStep"));
    m_pxPerStep->setWordWrap(true);
    m_drift = new QLabel(this);
    m_drift->setObjectName(QStringLiteral("nightDrift"));
    m_drift->setWordWrap(true);
    m_filters = new QTableWidget(0, 4, this);
    m_filters->setObjectName(QStringLiteral("nightFilters"));
    m_filters->setHorizontalHeaderLabels(
        {tr("Filter"), tr("Frames"), tr("Offset (steps)"), tr("Best focus (steps)")});
    m_filters->verticalHeader()->setVisible(false);
    m_filters->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_filters->horizontalHeader()->setStretchLastSection(true);
    m_filters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_filters->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_plot = new NightPlot(this);
    column->addWidget(m_summary);
    column->addWidget(m_pxPerStep);
    column->addWidget(m_drift);
    column->addWidget(m_filters);
    column->addWidget(new QLabel(tr("Best focus (steps, moved to the first filter) against "
                                    "temperature:"),
                                 this));
    // Only the plot has a stretch factor, so it takes the spare height.
    column->addWidget(m_plot, 1);
    resize(520, 520);
    // Fills the texts before the first frame is read. It has to come last, as Show writes to the
    // labels, the table and the plot.
    Show(night::FitNight({}));
}

void NightWindow::Show(const night::NightFit &fit)
{
    // A reason here changes the summary only; the code below still runs, and each quantity without
    // an estimate gives its own reason.
    if (!fit.reason.empty())
        m_summary->setText(tr("%1 frames read. Nothing learned yet: %2.")
                               .arg(fit.frames)
                               .arg(QString::fromStdString(fit.reason)));
    else
        m_summary->setText(
            tr("%1 frames read, %2 used%3. Offsets from %4, the first frame's filter.")
                .arg(fit.frames)
                .arg(fit.framesUsed)
                .arg(fit.setAside.empty()
                         ? QString()
                         : tr(", %1 set aside far off the others").arg(fit.setAside.size()))
                .arg(QString::fromStdString(fit.referenceFilter.empty() ? "none"
                                                                        : fit.referenceFilter)));
    m_pxPerStep->setText(
        tr("Focus error per focuser step: %1 px").arg(LearnedInWords(fit.pxPerStep, 5)));
    QString drift =
        tr("Best focus drift: %1 steps per °C").arg(LearnedInWords(fit.stepsPerDegree, 2));
    // Without an estimate the text already ends in the reason, and a starting temperature would
    // mean nothing.
    if (fit.stepsPerDegree.estimate && fit.referenceTemperature)
        drift += tr(" (from %1 °C)").arg(*fit.referenceTemperature, 0, 'f', 1);
    m_drift->setText(drift);
    ShowFilters(fit);
    m_plot->Show(fit);
}

void NightWindow::ShowFilters(const night::NightFit &fit)
{
    // Drops rows beyond the new count; the rows that stay have every cell replaced below.
    m_filters->setRowCount(int(fit.filters.size()));
    for (int row = 0; row < int(fit.filters.size()); ++row)
    {
        const night::FilterFit &filter = fit.filters[std::size_t(row)];
        const auto cell = [&](int column, const QString &text, const std::string &why = {})
        {
            auto *item = new QTableWidgetItem(text);
            if (!why.empty())
                item->setToolTip(QString::fromStdString(why));
            // The table takes ownership of the item and deletes the one it replaces, so an old
            // tooltip cannot linger.
            m_filters->setItem(row, column, item);
        };
        const auto number = [](const night::Learned &learned, int decimals)
        {
            return learned.estimate ? QStringLiteral("%1 ± %2")
                                          .arg(learned.estimate->value, 0, 'f', decimals)
                                          .arg(learned.estimate->sigma, 0, 'f', decimals)
                                    : QStringLiteral("—");
        };
        cell(0, filter.name.empty() ? tr("none") : QString::fromStdString(filter.name));
        cell(1, QString::number(filter.frames));
        // The first frame's filter is where the offsets are counted from.
        cell(2,
             row == 0 && filter.offsetSteps.estimate ? tr("0 (reference)")
                                                     : number(filter.offsetSteps, 1),
             filter.offsetSteps.reason);
        cell(3, number(filter.bestFocusSteps, 1), filter.bestFocusSteps.reason);
    }
    // Widths are measured from the contents, so this follows the filling.
    m_filters->resizeColumnsToContents();
}

} // namespace live
