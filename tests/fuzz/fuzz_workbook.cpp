// Workbooks (.xls and .xlsx): load, look at every cell, save what loaded and
// load that again. A load either fails with a reason or gives worksheets
// whose cells lie in the grid; a saved workbook loads back with the same
// worksheets.
#include "FuzzMain.h"

#include "Workbook.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::EnsureCoreApplication();
    Workbook wb;
    Worksheet& s = *wb.Add(QStringLiteral("Sheet1"), 0);
    s.SetText(1, 1, QStringLiteral("名称"));
    s.SetNumber(2, 5, 12.5);
    s.SetText(3, 7, QStringLiteral("PANTONE"));
    wb.Add(QStringLiteral("Sheet2"), 1)->SetTextFormat(true);
    const QString seed = fuzz::ScratchPath(QStringLiteral("seed.xlsx"));
    std::vector<QByteArray> seeds;
    if (wb.Save(seed)) {
        QFile f(seed);
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back(f.readAll());
    }
    fuzz::WriteSeedsIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::ScratchPath(QStringLiteral("in.xlsx"));
    static const QString again = fuzz::ScratchPath(QStringLiteral("again.xlsx"));
    fuzz::Check(fuzz::WriteFile(path, fuzz::Bytes(data, size)));
    Workbook wb;
    QString error;
    if (!wb.Load(path, &error)) {
        fuzz::Check(!error.isEmpty() && wb.Count() == 0);
        return 0;
    }
    fuzz::Check(wb.Count() > 0);
    QStringList names;
    for (int i = 1; i <= wb.Count(); ++i) {
        const Worksheet& s = *wb.Item(i);
        names.append(s.Name());
        for (const auto& [key, cell] : s.Cells()) {
            fuzz::Check(Worksheet::InGrid(Worksheet::RowOfKey(key), Worksheet::ColumnOfKey(key)));
            s.Text(Worksheet::RowOfKey(key), Worksheet::ColumnOfKey(key));
        }
    }
    if (!wb.Save(again, &error))
        return 0;
    Workbook back;
    fuzz::Check(back.Load(again, &error));
    fuzz::Check(back.Count() == wb.Count());
    for (int i = 1; i <= back.Count(); ++i)
        fuzz::Check(back.Item(i)->Name() == names[i - 1]);
    return 0;
}
