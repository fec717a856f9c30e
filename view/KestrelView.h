#pragma once
#include "ViewServices.h"

#include <QWidget>

// The main view: the result list beside the chart panels. For now an empty
// form; its services answer as no-ops.
class CKestrelView : public QWidget, public IViewServices
{
    Q_OBJECT
public:
    explicit CKestrelView(QWidget* parent = nullptr);
};
