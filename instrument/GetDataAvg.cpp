/*
 * Dialog that collects several readings of one sample and averages them into the frame.
 * OnInitDialog clears the list and builds the columns and the window title; OnMeasureOnce asks the
 * instrument for a reading. Readings are added through AddMeasurement or AddHazeMeasurement, which
 * keep each in m_listReadings, with its own-pass flag in m_listOwnPass, and append a matching
 * table row. Rows and both lists stay in step by index, also on deletion. OnAverage writes the
 * mean spectra, haze and transmittance into the frame and closes; each close goes through done(),
 * which gives up a reading still pending.
 */
#include "GetDataAvg.h"

#include "Color.h"
#include "InstrumentStrings.h"
#include "KestrelDoc.h"
#include "InstrumentFrame.h"
#include "Prompt.h"
#include "StringTable.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace instrumentdlg;

namespace {

constexpr unsigned IDS_SERIAL_COLUMN = 41180;   // "序号"

} // namespace

CGetDataAvg::CGetDataAvg(CInstrumentFrame& frame, QWidget* parent) : CInstrumentDialog(frame, parent)
{
    setObjectName(QStringLiteral("CGetDataAvg"));
    setWindowTitle(LoadResString(IDS_AVERAGE_TEST));
    auto* layout = new QVBoxLayout(this);
    m_pName = new QLabel(this);
    m_pName->setObjectName(QStringLiteral("static1132"));
    layout->addWidget(m_pName);
    m_listCtrl = new QTableWidget(this);
    m_listCtrl->setObjectName(QStringLiteral("list%1").arg(IDC_LIST));
    m_listCtrl->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listCtrl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listCtrl->setShowGrid(true);
    // Row numbers are kept in column 0 instead of the vertical header.
    m_listCtrl->verticalHeader()->hide();
    // Rows as high as the list's 18-pixel images.
    m_listCtrl->verticalHeader()->setMinimumSectionSize(18);
    m_listCtrl->verticalHeader()->setDefaultSectionSize(20);
    m_listCtrl->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(m_listCtrl, 1);
    auto* buttons = new QHBoxLayout;
    m_pMeasureOnce = new QPushButton(LoadResString(IDS_DLG_TEST_ONCE), this);
    m_pDelete = new QPushButton(LoadResString(IDS_DLG_DELETE), this);
    buttons->addWidget(m_pMeasureOnce);
    buttons->addWidget(m_pDelete);
    buttons->addStretch(1);
    m_pAverage = new QPushButton(LoadResString(IDS_DLG_AVERAGE), this);
    // Enter triggers Average; the other buttons have autoDefault off, so they never take the
    // default.
    m_pAverage->setDefault(true);
    auto* cancel = new QPushButton(LoadResString(IDS_DLG_CANCEL), this);
    cancel->setAutoDefault(false);
    m_pMeasureOnce->setAutoDefault(false);
    m_pDelete->setAutoDefault(false);
    buttons->addWidget(m_pAverage);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(760, 360);

    connect(m_pMeasureOnce, &QPushButton::clicked, this, &CGetDataAvg::OnMeasureOnce);
    connect(m_pDelete, &QPushButton::clicked, this, &CGetDataAvg::OnDeleteReading);
    connect(m_pAverage, &QPushButton::clicked, this, &CGetDataAvg::OnAverage);
    connect(cancel, &QPushButton::clicked, this, &CGetDataAvg::OnCancel);
}

CGetDataAvg::~CGetDataAvg() = default;

bool CGetDataAvg::showsColour() const
{
    const CKestrelDoc* doc = m_frame.document();
    const int type = doc ? doc->m_nModelCode : 0;
    // Only these two model codes get the colour columns; a missing document counts as neither.
    return type == 1282 || type == 1286;
}

int CGetDataAvg::hazeSlot() const
{
    const CKestrelDoc* doc = m_frame.document();
    const int illuminant = doc ? doc->m_nGyType[0] : 0;
    // Picks which of the three haze and transmittance slots the list and the average use: 0 or 1
    // for those settings, 2 for any other, and 0 without a document.
    return illuminant == 0 ? 0 : illuminant == 1 ? 1 : 2;
}

void CGetDataAvg::OnInitDialog()
{
    // Readings, count and rows are cleared before the columns are rebuilt, so each call starts an
    // empty series.
    m_nCount = 0;
    m_listReadings.clear();
    m_listCtrl->setRowCount(0);

    // Three columns always; with colour, eight more plus x and y make 13, the count AddRow checks
    // for.
    QStringList captions{LoadResString(IDS_SERIAL_COLUMN), QStringLiteral("Haze"), QStringLiteral("T")};
    QList<int> widths{50, 70, 70};
    if (showsColour()) {
        for (const char* c : {"L*", "a*", "b*", "c*", "h", "X", "Y", "Z"}) {
            captions << QString::fromLatin1(c);
            widths << 50;
        }
        captions << QStringLiteral("x") << QStringLiteral("y");
        widths << 60 << 60;
    }
    m_listCtrl->setColumnCount(int(captions.size()));
    m_listCtrl->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < widths.size(); ++i)
        m_listCtrl->setColumnWidth(i, widths[i]);

    // The name of the record being measured.
    const CKestrelDoc* doc = m_frame.document();
    IViewServices* view = m_frame.view();
    const QAbstractItemModel* list = view ? view->ResultListModel() : nullptr;
    const int rows = list ? list->rowCount() : 0;
    const auto numbered = [this](int n) {
        // With auto naming the number is appended as three digits: name S and n = 7 give S007.
        return m_frame.m_bAutoNameSamples ? m_frame.m_strSampleName + QString::asprintf("%03d", n)
                                          : m_frame.m_strSampleName;
    };
    // An empty result list means the standard is being measured; a last row named as the standard
    // means the first sample; name kind 2 reuses the standard name; otherwise the sample after the
    // document's existing samples.
    if (rows == 0)
        m_strName = m_frame.m_strStandardName;
    else if (list->index(rows - 1, 1).data(Qt::DisplayRole).toString() == m_frame.m_strStandardName)
        m_strName = numbered(1);
    else if (m_frame.m_nNameKind == 2)
        m_strName = m_frame.m_strStandardName;
    else
        m_strName = numbered(doc ? int(doc->m_listSamples.size()) + 1 : 1);
    setWindowTitle(LoadResString(IDS_AVERAGE_TEST) + QStringLiteral(" - ") + m_strName);
}

void CGetDataAvg::appendReading(std::unique_ptr<CColor> reading, bool ownPass)
{
    // The reference is taken before the move; the object itself stays put, now owned by the list.
    const CColor& r = *reading;
    m_listReadings.push_back(std::move(reading));
    m_listOwnPass.push_back(ownPass);
    m_nCount = int(m_listReadings.size());
    AddRow(r);
}

void CGetDataAvg::AddMeasurement(const float* pFirst, const float* pSecond, int nTestMode, int nTime,
                                 const float* pCompPort)
{
    CKestrelDoc* doc = m_frame.document();
    if (doc)
        doc->SyncRecordContext();
    const HazeReferences& refs = m_frame.References();
    // Without a compensation-port spectrum the first calibration spectrum is used instead, and the
    // reading is flagged as having no own pass.
    const CSourceColor record(nTestMode, pFirst, pSecond, pCompPort ? pCompPort : refs.m_arrCalSpectrum1,
                              refs.m_arrCalSpectrum2, nTime, m_frame.m_strStandardName);
    appendReading(std::make_unique<CColor>(record, doc ? doc->m_nDegreeMode[0] : 0, doc ? doc->m_nGyType[0] : 0,
                                           nullptr),
                  pCompPort != nullptr);
}

void CGetDataAvg::AddHazeMeasurement(float fHaze, float fTrans, int /*nTime*/)
{
    auto reading = std::make_unique<CColor>();
    reading->m_dataType = 3;
    // Slot 0 holds 0.98 of the reported haze, slots 1 and 2 the value as reported; OnAverage takes
    // slot 1 for these readings.
    reading->m_fHaze[0] = float(double(fHaze) * 0.98);
    reading->m_fHaze[1] = fHaze;
    reading->m_fHaze[2] = fHaze;
    std::fill_n(reading->m_fTotalTrans, 3, fTrans);
    appendReading(std::move(reading));
}

void CGetDataAvg::AddRow(const CColor& reading)
{
    // Row n matches the reading just appended, because rows and readings stay in step.
    const int n = m_listCtrl->rowCount();
    m_listCtrl->insertRow(n);
    const auto cell = [this, n](int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        m_listCtrl->setItem(n, column, item);
    };
    const auto f2 = [](float v) { return QString::asprintf("%1.2f", double(v)); };
    cell(0, QString::number(n + 1));
    const int slot = hazeSlot();
    cell(1, f2(reading.m_fHaze[slot]));
    cell(2, f2(reading.m_fTotalTrans[slot]));
    // Colour cells are written only when the colour columns exist.
    if (showsColour() && m_listCtrl->columnCount() >= 13) {
        const CColorResult& s = reading.m_resSci;
        const float values[] = {s.m_fL, s.m_fA, s.m_fB, s.m_fC, s.m_fHue, s.m_fX, s.m_fY, s.m_fZ};
        for (int i = 0; i < 8; ++i)
            cell(3 + i, f2(values[i]));
        cell(11, QString::asprintf("%1.4f", double(s.m_fx)));
        cell(12, QString::asprintf("%1.4f", double(s.m_fy)));
    }
    // The new row is selected, so Delete removes the latest reading unless another row is picked.
    m_listCtrl->selectRow(n);
    m_listCtrl->setCurrentCell(n, 0);
}

void CGetDataAvg::OnMeasureOnce()
{
    const CKestrelDoc* doc = m_frame.document();
    const bool hazeOnly = doc && doc->IsHazeModel();
    const bool iso = doc && doc->m_nHazeStandard == 1;
    // No reading under a calibration that is gone (the link was lost, or
    // the calibration failed since): it is asked for again first, as the
    // measure commands do. The haze test under ISO calibrates in its steps.
    if ((hazeOnly || !iso) && m_frame.Link().WhiteCalDone() == 0) {
        m_frame.RunWhiteCalibration();
        if (m_frame.Link().WhiteCalDone() == 0)
            return;
    }
    // Haze under ISO sends BD with 1, colour under ISO runs the haze wizard, haze otherwise sends
    // BD with 0, and the rest send BC with 0.
    if (iso) {
        if (hazeOnly)
            m_frame.SendMeasureBD(1);
        else
            m_frame.RunHazeWizard();
    } else if (hazeOnly) {
        m_frame.SendMeasureBD(0);
    } else {
        m_frame.SendMeasureBC(0);
    }
}

void CGetDataAvg::OnDeleteReading()
{
    const QList<QTableWidgetSelectionRange> ranges = m_listCtrl->selectedRanges();
    int row = -1;
    // Of any selection only the topmost row is removed.
    for (const QTableWidgetSelectionRange& r : ranges)
        row = row < 0 ? r.topRow() : std::min(row, r.topRow());
    if (row >= 0) {
        m_listCtrl->removeRow(row);
        // The lists are erased only when that row has a reading, which keeps lists and rows
        // aligned.
        if (row < int(m_listReadings.size())) {
            m_listReadings.erase(m_listReadings.begin() + row);
            m_listOwnPass.erase(m_listOwnPass.begin() + row);
        }
    }
    // Serial numbers are rewritten so they stay 1..n after the deletion.
    for (int i = 0; i < m_listCtrl->rowCount(); ++i) {
        if (QTableWidgetItem* item = m_listCtrl->item(i, 0))
            item->setText(QString::number(i + 1));
    }
    m_nCount = int(m_listReadings.size());
}

void CGetDataAvg::OnAverage()
{
    m_nCount = int(m_listReadings.size());
    if (m_nCount < 1)
        return;
    // 43 spectral points per reading are summed, then divided; the compensation-port sums come
    // from each reading's m_fRefSci.
    float sci[43] = {}, sce[43] = {}, compPort[43] = {};
    float haze = 0.0f, trans = 0.0f;
    const int slot = hazeSlot();
    for (const std::unique_ptr<CColor>& r : m_listReadings) {
        for (int i = 0; i < 43; ++i) {
            sci[i] += r->m_fSci[i];
            sce[i] += r->m_fSce[i];
            compPort[i] += r->m_fRefSci[i];
        }
        // A haze-only reading is averaged as the instrument reported it:
        // filing it applies the illuminant-A factor once.
        haze += r->m_dataType == 3 ? r->m_fHaze[1] : r->m_fHaze[slot];
        trans += r->m_fTotalTrans[slot];
    }
    // n is at least 1 here, by the check above.
    const float n = float(m_nCount);
    for (int i = 0; i < 43; ++i) {
        m_frame.m_arrAvgSCI[i] = sci[i] / n;
        m_frame.m_arrAvgSCE[i] = sce[i] / n;
        m_frame.m_arrAvgCompPort[i] = compPort[i] / n;
    }
    // Readings of the haze test under ISO: the mean is computed against the
    // mean of their own passes at the compensation port.
    m_frame.m_bAvgCompPort = std::all_of(m_listOwnPass.begin(), m_listOwnPass.end(), [](bool own) { return own; });
    m_frame.m_fAvgHaze = haze / n;
    m_frame.m_fAvgTransmittance = trans / n;
    // Cleared so the readings do not outlast the series; done then gives up any pending reading.
    m_listReadings.clear();
    m_listOwnPass.clear();
    done(IDOK);
}

void CGetDataAvg::OnCancel()
{
    m_listReadings.clear();
    m_listOwnPass.clear();
    // QDialog::reject() ends in the virtual done(), so a pending reading is also given up on
    // cancel.
    QDialog::reject();
}

void CGetDataAvg::done(int r)
{
    // A reading still outstanding is given up: it finds no dialog.
    m_frame.GiveUpReading();
    CInstrumentDialog::done(r);
}
