#include "ResultColumns.h"

#include "MainFrm.h"
#include "Settings.h"
#include "ViewServices.h"

ResultListContext CurrentResultListContext()
{
    ResultListContext context;
    if (CMainFrame* frame = AfxGetMainFrame()) {
        context.doc = frame->m_pDoc;
        for (int i = 0; i < kResultColumnParamCount; ++i)
            context.paramNames[size_t(i)] = frame->m_strParamNames[size_t(i)];
        if (const IViewServices* view = frame->m_pView)
            for (int c = 4; c < view->ResultColumnCount(); ++c)
                context.captions.append(view->ResultColumnCaption(c));
    }
    return context;
}

int ResultParamIndex(const QString& caption, const ResultParamNames& names)
{
    const QString trimmed = caption.trimmed();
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
    return (nm - 360) / 10;
}

QString ResultColumnCell(const QString& caption, int paramIndex, const QString* texts,
                         const float* spectrum)
{
    if (paramIndex >= 0)
        return texts[paramIndex];
    const int index = WavelengthIndex(caption);
    return index < 0 ? QString() : QString::asprintf("%1.2f", double(spectrum[index]));
}
