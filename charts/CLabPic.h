#pragma once
// The L*a*b* difference window: the a*, b* difference plane of the compared
// colour (or of every sample) against the standard, an L* bar with a marker
// per geometry, and the values of the standard and the compared colour.

#include "GdiTypes.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class CColor;
class CKestrelDoc;
class QLabel;
class QPainter;
class QRadioButton;

class CLabPic : public QDialog
{
    Q_OBJECT
public:
    // The document the window reads: the main frame's unless a source is
    // given (null answers "no document").
    using DocumentSource = std::function<CKestrelDoc*()>;
    explicit CLabPic(QWidget* parent = nullptr, DocumentSource source = {});
    CKestrelDoc* Document() const;

    bool OnInitDialog();
    void InitFonts();
    void OnPaint(QPainter& dc);
    void DrawChart(QPainter& dc, int left, int top, int sizeCode);
    void DrawMark(QPainter& dc, int cx, int cy, float pixelsPerUnit, float l, float da, float db,
                  unsigned char red, unsigned char green, unsigned char blue, unsigned char geometry);
    void FillValueTexts(const CColor* pColor);
    void LayoutRadios();
    void OnClickedCurrent();
    void OnClickedAll();
    void InvalidatePlot();
    void OnCancel();
    static float MaxAbs(float a, float b);
    // Value of tick j (0..3) from the centre at the range of the last paint,
    // "%.2f"; the left and lower half-axes put "-" before it.
    QString TickValueText(int j) const;

    // The plot area that the radios and the view's refresh repaint.
    static QRect PlotRect() { return QRect(0, 50, 1100, 720); }

    struct FontSpec { int height = 0; int weight = 0; bool underline = false; };
    QString m_strLightSource;
    std::array<FontSpec, 9> m_lfChart{};
    QRadioButton* m_radioCurrent = nullptr;   // 1139
    QRadioButton* m_radioAll = nullptr;       // 1140
    // Statics 1145-1150, 1153-1158, 1166-1171 and 1159, in that order.
    std::array<QLabel*, 19> m_statics{};
    QLabel* Static(int id) const;

    // Range and scale of the last paint.
    float m_fRange = 0.0f;
    float m_fPixelsPerUnit = 0.0f;

    // Called by OnCancel (the view clears its open flag).
    std::function<void()> m_onCancel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override { OnCancel(); }

private:
    DocumentSource m_source;
};
