/*
 * Registers the frame as the program-wide context when it is built, and formats result texts with
 * the current document's standard, tolerance record and reference point.
 */
#include "FrameContext.h"

#include "Color.h"
#include "KestrelDoc.h"
#include "ResultFormat.h"

namespace {
CFrameContext* g_pFrameContext = nullptr;
} // namespace

CFrameContext* AfxGetFrameContext() { return g_pFrameContext; }

CFrameContext::CFrameContext() { g_pFrameContext = this; }

CFrameContext::~CFrameContext()
{
    // When another frame registered later, destroying this one leaves the later registration in
    // place.
    if (g_pFrameContext == this)
        g_pFrameContext = nullptr;
}

int CFrameContext::FormatResultValues(const CColor& color, QString* sci, QString* sce, bool bRaw)
{
    CKestrelDoc* doc = document();
    ResultFormatOptions options(bRaw, doc ? doc->m_pStandardColor : nullptr);
    if (doc) {
        options.norm = doc->m_pNorm;
        // The reference point comes from set 2 and is written into the document before formatting,
        // so its stored values match the texts produced here.
        const MilmReference ref = MilmReferenceAt(color, doc->m_nDegreeMode[1], doc->m_nGyType[1]);
        const LabPoint* points[2] = {&ref.sci, &ref.sce};
        float* stored[2] = {doc->m_fRefLabSci, doc->m_fRefLabSce};
        for (int k = 0; k < 2; ++k) {
            stored[k][0] = points[k]->L;
            stored[k][1] = points[k]->a;
            stored[k][2] = points[k]->b;
        }
        options.refSci = ref.sci;
        options.refSce = ref.sce;
    }
    return ::FormatResultValues(color, sci, sce, options);
}
