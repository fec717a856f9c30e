#include "KestrelView.h"

CKestrelView::CKestrelView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CKestrelView"));
    setAutoFillBackground(true);
}
