/*
 * Gathers what a writer of result rows reads from the running program and turns one result-list
 * caption into one cell of a row. CurrentResultListContext copies the document, parameter names
 * and captions from the frame. ResultParamIndex matches a caption to a parameter, or gives -1 so
 * that ResultColumnCell falls back to the spectral value at WavelengthIndex. FormatRowTexts fills
 * the SCI and SCE texts the parameter cells are taken from.
 */
#include "ResultColumns.h"

#include "Color.h"
#include "KestrelDoc.h"
#include "ResultFormat.h"
#include "FrameContext.h"
#include "Settings.h"
#include "ViewServices.h"

#include <QAbstractItemModel>

ResultListContext CurrentResultListContext()
{
    ResultListContext context;
    // Without a frame the context keeps a null document and no captions.
    if (CFrameContext* frame = AfxGetFrameContext()) {
        context.doc = frame->m_pDoc;
        for (int i = 0; i < kResultColumnParamCount; ++i)
            context.paramNames[size_t(i)] = frame->m_strParamNames[size_t(i)];
        const QAbstractItemModel* list = frame->m_pView ? frame->m_pView->ResultListModel() : nullptr;
        if (list)
            for (int c = 4; c < list->columnCount(); ++c)
                context.captions.append(list->headerData(c, Qt::Horizontal).toString());
    }
    return context;
}

int ResultParamIndex(const QString& caption, const ResultParamNames& names)
{
    const QString trimmed = caption.trimmed();
    // A linear search in which the first equal name wins, so a duplicated parameter name always
    // maps to its lower index.
    for (int j = 0; j < kResultColumnParamCount; ++j)
        if (names[size_t(j)].trimmed() == trimmed)
            return j;
    return -1;
}

int WavelengthIndex(const QString& caption)
{
    const int nm = SettingsTextToInt(caption);
    if (nm < 360 || nm > 780)
        return -1;
    // Integer division drops any remainder: 555 gives (555 - 360) / 10 = 19, and 780 gives 42, so
    // the spectrum needs at least 43 values.
    return (nm - 360) / 10;
}

QString ResultColumnCell(const QString& caption, int paramIndex, const QString* texts,
                         const float* spectrum)
{
    // A parameter match takes precedence over a caption that also reads as a wavelength.
    if (paramIndex >= 0)
        return texts[paramIndex];
    const int index = WavelengthIndex(caption);
    return index < 0 ? QString() : QString::asprintf("%1.2f", double(spectrum[index]));
}

// "SCI", "SCI(Lab)", "SCI(XYZ)" and the same for SCE.
QString GeometryLabel(bool sce, int dataType)
{
    QString label = sce ? QStringLiteral("SCE") : QStringLiteral("SCI");
    if (dataType == 1)
        label += QStringLiteral("(Lab)");
    else if (dataType == 2)
        label += QStringLiteral("(XYZ)");
    return label;
}

QString ObserverText(int observer)
{
    if (observer == 0)
        return QStringLiteral("10°");
    if (observer == 1)
        return QStringLiteral("2°");
    return {};
}

// The sets in use: set 1 always, set 2 and set 3 each by its own switch.
std::vector<int> SetsInUse(const CKestrelDoc& doc)
{
    std::vector<int> sets{0};
    // Switch 0 adds set index 1 and switch 1 adds set index 2.
    if (doc.m_nDataStyle[0] == 1)
        sets.push_back(1);
    if (doc.m_nDataStyle[1] == 1)
        sets.push_back(2);
    return sets;
}

void FormatRowTexts(const CKestrelDoc& doc, const CColor& record, bool raw, QString* sci, QString* sce)
{
    ResultFormatOptions options(raw, doc.m_pStandardColor);
    options.norm = doc.m_pNorm;
    // The Milm reference uses the entries at index 1 of the degree-mode and type arrays, that is,
    // set 2.
    const MilmReference milm = MilmReferenceAt(record, doc.m_nDegreeMode[1], doc.m_nGyType[1]);
    options.refSci = milm.sci;
    options.refSce = milm.sce;
    FormatResultValues(record, sci, sce, options);
}
