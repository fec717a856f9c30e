/*
 * Builds the three print dialogs and the two commands that open them; every choice is written
 * straight into fields of the view or the document. The selection dialog sets the view's report
 * kind from its radio buttons. On confirm it stamps the print time and queues the view's print
 * preview. For the graphics kind it first sets the page flags, either from the document's model
 * code or through the content dialog run modally. The content dialog copies its check boxes into
 * the view's flags on OK, and the header dialog loads five texts from the document and writes them
 * back, then saves the print settings. RegisterPrintCommands binds both command ids to handlers
 * that capture the view by reference, so the view has to stay alive as long as those handlers can
 * run.
 */
#include "PrintDialogs.h"

#include "CommandIds.h"
#include "CommandRegistry.h"
#include "KestrelDoc.h"
#include "KestrelView.h"
#include "FrameContext.h"
#include "PrintIds.h"
#include "Prompt.h"
#include "StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Seconds since the Unix epoch; this is the value both dialogs stamp into the view's print time.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The preview, as a queued call like the posted command 57609.
void postPrintPreview(CKestrelView& view)
{
    // Qt::QueuedConnection runs the lambda from the event loop after the current handler has
    // returned, so the dialog has already been accepted when the preview starts; the view is also
    // the context object, so the call runs in the view's thread.
    QMetaObject::invokeMethod(&view, [v = &view] { v->OnFilePrintPreview(); }, Qt::QueuedConnection);
}

} // namespace

// --- selection dialog -----------------------------------------------------------

Cprint_selections::Cprint_selections(CKestrelView& view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setObjectName(QStringLiteral("Cprint_selections"));
    setWindowTitle(LoadResString(IDS_PRINT_DIALOG_CAPTION));
    // Starts at the current-report kind; OnInitDialog, called at the end of the constructor,
    // replaces it with kReportAll, so an unclicked dialog leaves the view at kReportAll.
    m_view.m_cReportKind = CKestrelView::kReportCurrent;
    m_radioCurrent = new QRadioButton(LoadResString(IDS_PRINT_RADIO_CURRENT), this);
    m_radioCurrent->setObjectName(QStringLiteral("1039"));
    m_radioAll = new QRadioButton(LoadResString(IDS_PRINT_RADIO_ALL), this);
    m_radioAll->setObjectName(QStringLiteral("1040"));
    m_radioGraphics = new QRadioButton(LoadResString(IDS_PRINT_RADIO_GRAPHICS), this);
    m_radioGraphics->setObjectName(QStringLiteral("1056"));
    m_btnConfirm = new QPushButton(LoadResString(IDS_PRINT_CONFIRM), this);
    m_btnConfirm->setObjectName(QStringLiteral("1003"));
    m_btnConfirm->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_radioCurrent);
    layout->addWidget(m_radioAll);
    layout->addWidget(m_radioGraphics);
    layout->addStretch();
    layout->addWidget(m_btnConfirm, 0, Qt::AlignHCenter);
    // Its choices alone would leave it too narrow for its title.
    setMinimumWidth(TitleBarWidth(*this));
    connect(m_radioCurrent, &QRadioButton::clicked, this, &Cprint_selections::OnRadioCurrent);
    connect(m_radioAll, &QRadioButton::clicked, this, &Cprint_selections::OnRadioAll);
    connect(m_radioGraphics, &QRadioButton::clicked, this, &Cprint_selections::OnRadioGraphics);
    connect(m_btnConfirm, &QPushButton::clicked, this, &Cprint_selections::OnOK);
    // Called last because it uses m_radioAll and m_radioCurrent, which must already exist.
    OnInitDialog();
}

bool Cprint_selections::OnInitDialog()
{
    // The current-report choice is hidden and never offered, so the dialog opens with "all"
    // checked and the view's kind matching it.
    m_view.m_cReportKind = CKestrelView::kReportAll;
    m_radioAll->setChecked(true);
    m_radioCurrent->hide();
    return true;
}

// Each radio handler writes the view's report kind on click, so the kind is already set when OnOK
// reads it; closing without OK leaves the last clicked kind in the view.
void Cprint_selections::OnRadioCurrent()
{
    m_view.m_cReportKind = CKestrelView::kReportCurrent;
}

void Cprint_selections::OnRadioAll()
{
    m_view.m_cReportKind = CKestrelView::kReportAll;
}

void Cprint_selections::OnRadioGraphics()
{
    m_view.m_cReportKind = CKestrelView::kReportGraphics;
}

void Cprint_selections::OnOK()
{
    // Stamped before any branch, so a graphics report whose content dialog is cancelled still
    // updates the view's print time.
    m_view.m_tPrintTime = now();
    // Kinds other than graphics go straight to the queued preview; accepting after posting is fine
    // because the posted call only runs later.
    if (m_view.m_cReportKind != CKestrelView::kReportGraphics) {
        postPrintPreview(m_view);
        accept();
        return;
    }
    // accept() closes this dialog before the content dialog may be run.
    accept();
    const int model = m_view.GetDocument()->m_nModelCode;
    // For models 1282 and 1286 the user picks the pages in the content dialog, and the preview is
    // queued only if that dialog returns IDOK; otherwise nothing is previewed.
    if (model == 1282 || model == 1286) {
        CCPrintPT content(m_view);
        if (Prompts().RunModal(content) == IDOK)
            postPrintPreview(m_view);
        return;
    }
    // Other models get fixed pages: data always, lab chart and chromaticity never, and the
    // spectrum only for model 1281.
    m_view.m_bPrintData = 1;
    m_view.m_bPrintLabChart = 0;
    m_view.m_bPrintSpectrum = model == 1281 ? 1 : 0;
    m_view.m_bPrintChromaticity = 0;
    postPrintPreview(m_view);
}

// --- content dialog ----------------------------------------------------------------

CCPrintPT::CCPrintPT(CKestrelView& view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setObjectName(QStringLiteral("CCPrintPT"));
    setWindowTitle(LoadResString(IDS_PRINTPT_CAPTION));
    // Makes a check box captioned from a string id; the name only becomes the object name.
    auto check = [this](unsigned id, const char* name) {
        auto* c = new QCheckBox(LoadResString(id), this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    m_checkLab = check(IDS_PRINTPT_LAB, "1257");
    m_checkSpectrum = check(IDS_PRINTPT_SPECTRUM, "1258");
    m_checkChroma = check(IDS_PRINTPT_CHROMA, "1259");
    m_checkData = check(IDS_PRINTPT_DATA, "1260");
    auto* options = new QGroupBox(LoadResString(IDS_PRINTPT_OPTIONS), this);
    auto* optionsLayout = new QVBoxLayout(options);
    for (QCheckBox* c : {m_checkLab, m_checkSpectrum, m_checkChroma, m_checkData})
        optionsLayout->addWidget(c);

    // Hidden controls: the tolerance group, the size and position combos
    // and their labels.
    auto* tolerance = new QGroupBox(LoadResString(IDS_PRINTPT_TOLERANCE), this);
    tolerance->setObjectName(QStringLiteral("toleranceGroup"));
    m_checkDeltaLab = new QCheckBox(QStringLiteral("ΔL*a*b*"), tolerance);
    m_checkDeltaLab->setObjectName(QStringLiteral("1087"));
    m_checkDeltaE = new QCheckBox(QStringLiteral("ΔE*a*b*"), tolerance);
    m_checkDeltaE->setObjectName(QStringLiteral("1088"));
    m_checkDEcmc = new QCheckBox(QStringLiteral("DEcmc"), tolerance);
    m_checkDEcmc->setObjectName(QStringLiteral("1089"));
    m_checkCmc21 = new QCheckBox(QStringLiteral("CMC2:1"), tolerance);
    m_checkCmc21->setObjectName(QStringLiteral("1090"));
    auto* tolLayout = new QVBoxLayout(tolerance);
    for (QCheckBox* c : {m_checkDeltaLab, m_checkDeltaE, m_checkDEcmc, m_checkCmc21})
        tolLayout->addWidget(c);
    // The group is built with its four boxes and then hidden; unless other code sets them, they
    // stay unchecked and OnOK copies 0 for each.
    tolerance->hide();
    m_comboLabSize = new QComboBox(this);
    m_comboLabSize->setObjectName(QStringLiteral("1133"));
    m_comboSpectrumSize = new QComboBox(this);
    m_comboSpectrumSize->setObjectName(QStringLiteral("1134"));
    // Both size combos share these four items. Their handlers copy the selected index, not the
    // text, so index 0 is "1/3" and 3 is "None".
    const QStringList sizes = {QStringLiteral("1/3"), QStringLiteral("1/2"), QStringLiteral("FullPage"),
                               QStringLiteral("None")};
    m_comboLabSize->addItems(sizes);
    m_comboSpectrumSize->addItems(sizes);
    m_comboDataMode = new QComboBox(this);
    m_comboDataMode->setObjectName(QStringLiteral("1135"));
    m_comboDataMode->addItems({QStringLiteral("Default"), QStringLiteral("None")});
    // Hidden, so their activated handlers run only if a combo is shown or driven by code.
    for (QComboBox* c : {m_comboLabSize, m_comboSpectrumSize, m_comboDataMode})
        c->hide();
    // These labels are created as hidden children and no pointer to them is kept.
    for (unsigned id : {IDS_PRINTPT_OPTIONS, IDS_PRINTPT_POSITION, IDS_PRINTPT_SIZE, IDS_PRINTPT_LAB,
                        IDS_PRINTPT_SPECTRUM, IDS_PRINTPT_STATISTICS}) {
        auto* label = new QLabel(LoadResString(id), this);
        label->hide();
    }

    m_btnOk = new QPushButton(LoadResString(IDS_PRINTPT_OK), this);
    m_btnOk->setObjectName(QStringLiteral("1005"));
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(LoadResString(IDS_PRINTPT_CANCEL), this);
    m_btnCancel->setObjectName(QStringLiteral("1004"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(options, 1);
    layout->addLayout(buttons);
    // Its choices alone would leave it too narrow for its title.
    setMinimumWidth(TitleBarWidth(*this));

    connect(m_btnOk, &QPushButton::clicked, this, &CCPrintPT::OnOK);
    // Cancel only rejects; the view's lab, spectrum and data flags keep the zeros OnInitDialog
    // wrote.
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_comboLabSize, &QComboBox::activated, this, &CCPrintPT::OnSelchangeLabSize);
    connect(m_comboSpectrumSize, &QComboBox::activated, this, &CCPrintPT::OnSelchangeSpectrumSize);
    connect(m_comboDataMode, &QComboBox::activated, this, &CCPrintPT::OnSelchangeDataMode);
    OnInitDialog();
}

bool CCPrintPT::OnInitDialog()
{
    // Zeroes the view's lab, spectrum and data flags to match the combos' first index. The four
    // option boxes then start checked, so OnOK without changes turns all four pages on.
    m_comboLabSize->setCurrentIndex(0);
    m_view.m_bPrintLabChart = 0;
    m_comboSpectrumSize->setCurrentIndex(0);
    m_view.m_bPrintSpectrum = 0;
    m_comboDataMode->setCurrentIndex(0);
    m_view.m_bPrintData = 0;
    for (QCheckBox* c : {m_checkLab, m_checkSpectrum, m_checkChroma, m_checkData})
        c->setChecked(true);
    return true;
}

void CCPrintPT::OnOK()
{
    // Every flag is rewritten from the widgets, overriding whatever OnInitDialog and the combo
    // handlers stored; the hidden tolerance boxes contribute their unchecked state.
    m_view.m_tPrintTime = now();
    m_view.m_bPrintDeltaLab = m_checkDeltaLab->isChecked() ? 1 : 0;
    m_view.m_bPrintDeltaE = m_checkDeltaE->isChecked() ? 1 : 0;
    m_view.m_bPrintDEcmc = m_checkDEcmc->isChecked() ? 1 : 0;
    m_view.m_bPrintLabChart = m_checkLab->isChecked() ? 1 : 0;
    m_view.m_bPrintSpectrum = m_checkSpectrum->isChecked() ? 1 : 0;
    m_view.m_bPrintChromaticity = m_checkChroma->isChecked() ? 1 : 0;
    m_view.m_bPrintData = m_checkData->isChecked() ? 1 : 0;
    accept();
}

// Stores the combo index, 0 to 3, in the same field the lab check box sets; OnOK later overwrites
// it with the check box's 0 or 1.
void CCPrintPT::OnSelchangeLabSize()
{
    m_view.m_bPrintLabChart = static_cast<signed char>(m_comboLabSize->currentIndex());
}

void CCPrintPT::OnSelchangeSpectrumSize()
{
    m_view.m_bPrintSpectrum = static_cast<signed char>(m_comboSpectrumSize->currentIndex());
}

void CCPrintPT::OnSelchangeDataMode()
{
    // Index 0 is "Default" and 1 is "None".
    m_view.m_bPrintData = m_comboDataMode->currentIndex();
}

// --- header dialog -------------------------------------------------------------------

CRemarksDlg::CRemarksDlg(CKestrelDoc& doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("CRemarksDlg"));
    setWindowTitle(LoadResString(IDS_REMARKS_CAPTION));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_editCompany = edit("1000");
    m_editTitle = edit("1001");
    m_editSampleName = edit("1002");
    m_editDepartment = edit("1003");
    m_editTester = edit("1004");
    auto* form = new QFormLayout;
    form->addRow(LoadResString(IDS_REMARKS_COMPANY), m_editCompany);
    form->addRow(LoadResString(IDS_REMARKS_TITLE), m_editTitle);
    form->addRow(LoadResString(IDS_REMARKS_SAMPLE), m_editSampleName);
    form->addRow(LoadResString(IDS_REMARKS_DEPARTMENT), m_editDepartment);
    form->addRow(LoadResString(IDS_REMARKS_TESTER), m_editTester);
    auto* ok = new QPushButton(LoadResString(IDS_REMARKS_OK), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &CRemarksDlg::OnOK);
    OnInitDialog();
}

bool CRemarksDlg::OnInitDialog()
{
    // The member copies are loaded first and then shown; OnOK later puts the edited texts back
    // into the same members.
    m_strCompany = m_doc.GetCompany();
    m_strTester = m_doc.GetTester();
    m_strSampleName = m_doc.GetSampleName();
    m_strTitle = m_doc.GetReportTitle();
    m_strDepartment = m_doc.GetDepartment();
    m_editCompany->setText(m_strCompany);
    m_editTester->setText(m_strTester);
    m_editSampleName->setText(m_strSampleName);
    m_editTitle->setText(m_strTitle);
    m_editDepartment->setText(m_strDepartment);
    return true;
}

void CRemarksDlg::OnOK()
{
    m_strCompany = m_editCompany->text();
    m_strTester = m_editTester->text();
    m_strSampleName = m_editSampleName->text();
    m_strTitle = m_editTitle->text();
    m_strDepartment = m_editDepartment->text();
    // All five setters run before SavePrintSettings, so the saved settings hold the complete set
    // of texts.
    m_doc.SetCompany(m_strCompany);
    m_doc.SetTester(m_strTester);
    m_doc.SetSampleName(m_strSampleName);
    m_doc.SetReportTitle(m_strTitle);
    m_doc.SetDepartment(m_strDepartment);
    m_doc.SavePrintSettings();
    accept();
}

// --- commands --------------------------------------------------------------------------

void OnPrintReport(CKestrelView& view)
{
    // The dialog lives on the stack for the whole modal run; its parent is the view's top-level
    // window.
    Cprint_selections dlg(view, view.window());
    Prompts().RunModal(dlg);
}

void OnPrintHeaderSetup(CKestrelDoc& doc)
{
    // Without a frame context the dialog gets no parent and is still run.
    CFrameContext* frame = AfxGetFrameContext();
    CRemarksDlg dlg(doc, frame ? frame->FrameWindow() : nullptr);
    Prompts().RunModal(dlg);
}

void RegisterPrintCommands(CFrameContext& frame, CKestrelView& view)
{
    // The setup handler fetches the view's document each time it runs rather than once at
    // registration.
    frame.Commands().SetHandler(ID_CMD_PRINT, [&view] { OnPrintReport(view); });
    frame.Commands().SetHandler(ID_CMD_PRINT_SETUP, [&view] { OnPrintHeaderSetup(*view.GetDocument()); });
}
