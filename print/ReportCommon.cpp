#include "ReportCommon.h"

#include "KestrelDoc.h"
#include "MainFrm.h"
#include "ParamTable.h"
#include "ResultFormat.h"
#include "StringTable.h"

#include <cmath>

namespace report {

QString TextOr(unsigned id, const QString& fallback)
{
    const QString t = LoadResString(id);
    return t.isEmpty() ? fallback : t;
}

int LayoutClass(const CKestrelDoc& doc)
{
    if (doc.m_nDataStyle[0] != 1)
        return 1;
    return doc.m_nDataStyle[1] == 1 ? 3 : 2;
}

QStringList PrintColumns()
{
    QStringList out;
    if (const CMainFrame* frame = AfxGetMainFrame()) {
        const int n = qBound(0, frame->m_nPrintParamCount, int(CMainFrame::kPrintParamCapacity));
        for (int i = 0; i < n; ++i)
            out << frame->m_strPrintParams[size_t(i)];
    }
    return out;
}

const QString& ParamName(int j)
{
    if (const CMainFrame* frame = AfxGetMainFrame())
        return frame->m_strParamNames[size_t(j)];
    return g_strResultParamNames[j];
}

COLORREF SampleColor(int i)
{
    const long long k = (long long)i + 1;
    return RGB(int((k * 365) % 255), int((k * 342) % 255), int((k * 456) % 255));
}

void FormatTexts(const CKestrelDoc& doc, CColor& color, Texts& texts)
{
    const MilmReference milm = MilmReferenceAt(color, doc.m_nDegreeMode[1], doc.m_nGyType[1]);
    color.SetWhitePoint();
    ResultFormatOptions options(false, doc.m_pStandardColor);
    options.norm = doc.m_pNorm;
    options.refSci = milm.sci;
    options.refSce = milm.sce;
    ::FormatResultValues(color, texts.sci, texts.sce, options);
}

int ParamIndexOf(const QString& caption, CellRule rule)
{
    const bool trim = rule != CellRule::ExactCutColon;
    const QString c = trim ? caption.trimmed() : caption;
    for (int j = 0; j < kParamCount; ++j) {
        const QString& name = ParamName(j);
        if ((trim ? name.trimmed() : name) == c)
            return j;
    }
    return -1;
}

QString CellText(const QString& caption, CellRule rule, const Texts& texts, const CSourceColor& record,
                 int geometry)
{
    const int j = ParamIndexOf(caption, rule);
    if (j >= 0) {
        QString t = texts.Of(geometry, j);
        if (rule != CellRule::TrimmedWhole) {
            const int p = t.indexOf(u':');
            if (p > 0)
                t = t.mid(p + 1);
        }
        return t;
    }
    // A wavelength: its leading digits.
    const QString c = caption.trimmed();
    int k = 0;
    long long nm = 0;
    while (k < c.size() && c[k].isDigit() && k < 9) {
        nm = nm * 10 + c[k].digitValue();
        ++k;
    }
    if (k == 0 || nm < 360 || nm > 780)
        return QString();
    const int index = int((nm - 360) / 10);
    const float v = geometry == 0 ? record.m_fSci[index] : record.m_fSce[index];
    return QString::asprintf("%1.2f", double(v));
}

std::unique_ptr<CColor> StandardCopy(const CKestrelDoc& doc, int observer, int illuminant)
{
    if (!doc.m_pStandardColor)
        return nullptr;
    auto c = std::make_unique<CColor>(static_cast<const CSourceColor&>(*doc.m_pStandardColor), observer,
                                      illuminant, nullptr);
    c->m_pNorm = doc.m_pNorm;
    return c;
}

std::unique_ptr<CColor> SampleColorOf(const CKestrelDoc& doc, const CSourceColor& record, CColor* standard)
{
    auto c = std::make_unique<CColor>(record, doc.m_nDegreeMode[0], doc.m_nGyType[0], standard);
    return c;
}

} // namespace report
