#pragma once
// The progress dialog of the report being made, as the user meets it: the
// window named "ReportProgress" among the application's windows (shown or
// not yet), or none while no report makes pages.

#include <QApplication>
#include <QLatin1String>
#include <QProgressDialog>
#include <QWidget>

inline QProgressDialog* ReportProgressDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->objectName() == QLatin1String("ReportProgress"))
            return d;
    return nullptr;
}
