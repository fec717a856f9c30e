#pragma once
// The rows of the result list: one per record, illuminant/observer set and
// geometry, the standard first, then the samples in the document's order.
// Every row has its cells under their captions: 0 the row number, 1 the
// name, 2 the illuminant label of the row's set ("D65/10°"), followed by
// " SCI" or " SCE" for a record measured with SCE or both geometries, 3 the
// test standard, 4 on the parameter and wavelength values.
//
// A row is a small descriptor (record, its place in the document, set,
// geometry, layout) made without any colour computation, so that twenty
// thousand records give their rows at once. The texts of a row's values are
// made only when a cell asks for them: the record's colour under the row's
// set is computed and formatted, and the texts the columns need are kept in
// a bounded cache keyed by record and set. Every writer (rebuild, update,
// append) and every change of columns empties the cache.
//
// A row whose record the document no longer holds at the row's place (the
// document changed and the list was not yet rewritten) shows nothing and
// yields no record; its pointer is never followed.
//
// Computing texts leaves the document's standard colour as it was found
// (under set 1): only the texts move between sets.

#include <QAbstractTableModel>
#include <QCache>
#include <QStringList>
#include <cstdint>
#include <vector>

class CColor;
class CKestrelDoc;
class CSourceColor;

class CResultListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The four fixed columns before the parameter columns.
    static constexpr int kFixedColumns = 4;

    struct Row
    {
        CSourceColor* record = nullptr;  // the row's item data
        int32_t sample = -1;             // index in the sample list; -1 the standard
        uint8_t set = 0;                 // illuminant/observer set 0..2
        uint8_t geometry = 0;            // 0 SCI values, 1 SCE values
        uint8_t labelled = 0;            // 1: "SCI"/"SCE" after the label in column 2
    };

    explicit CResultListModel(QObject* parent = nullptr);

    void SetDocument(CKestrelDoc* doc) { m_pDoc = doc; }
    CKestrelDoc* Document() const { return m_pDoc; }

    // --- columns ---------------------------------------------------------
    // Fixed captions of columns 0 .. 3.
    void SetFixedCaptions(const QStringList& captions);
    void SetColumnCaption(int column, const QString& caption);
    // Replaces the columns from 4 on.
    void SetParameterColumns(const QStringList& captions);
    QString ColumnCaption(int column) const;

    // --- writers -----------------------------------------------------------
    // Every row again; no rows without a standard colour.
    void Rebuild();
    // The rows in place (rows that stay keep their selection); nothing
    // without a standard colour.
    void Update();
    // Appends the rows of the document's last sample.
    void AppendLatestSample();
    // Forgets every text made so far.
    void InvalidateTexts();

    // --- rows --------------------------------------------------------------
    const Row* RowAt(int row) const;
    // The row's record while the document holds it at the row's place,
    // else null.
    CSourceColor* RecordAt(int row) const;
    // The text of a cell as the list shows it.
    QString CellText(int row, int column) const;
    // The illuminant/observer label of the row's set ("D65/10°").
    QString IlluminantText(int row) const;

    // The sets the writers walk: set 1; set 2 when switched on; set 3 when
    // set 2 was walked and set 3 is switched on.
    int SetCount() const;

    // How many record/set entries the text cache holds at most.
    static constexpr int kTextCacheEntries = 512;
    int CachedEntries() const { return m_cache.count(); }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // What a value column shows.
    struct ColumnKind
    {
        int param = -1;   // index of the parameter name, or
        int slot = -1;    // spectrum slot of a wavelength caption; both -1: empty
        int text = -1;    // place of the parameter among the texts kept
    };
    struct Texts
    {
        QStringList values;  // the kept parameters, SCI then SCE
    };

    void appendRecordRows(std::vector<Row>& rows, CSourceColor* record, int sample, int sets) const;
    std::vector<Row> allRows() const;
    void resolveColumns();
    const Texts* textsFor(const Row& row) const;
    void computeTexts(const Row& row, Texts* texts) const;
    QString valueText(const Row& row, int column) const;

    CKestrelDoc* m_pDoc = nullptr;
    QStringList m_captions;
    std::vector<ColumnKind> m_kinds;   // by column
    std::vector<int> m_keptParams;     // parameter index of each kept text
    std::vector<Row> m_rows;
    mutable QCache<quint64, Texts> m_cache{kTextCacheEntries};
};
