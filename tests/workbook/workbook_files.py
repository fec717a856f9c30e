#!/usr/bin/python3
"""Workbook files for the tests, made and read by other programs' libraries.

  workbook_files.py openpyxl OUT          an .xlsx written by openpyxl
  workbook_files.py handmade OUT          an .xlsx put together by hand: inline
                                          and rich strings, escapes, a chart sheet
  workbook_files.py xls OUT               an .xls written by xlwt
  workbook_files.py cards-xls OUT         the colour-card workbook: rows 1 to 30
  workbook_files.py bomb OUT              a sheet part that unpacks to 65 MiB
  workbook_files.py zip OUT NAME=TEXT...  a package of the given parts
  workbook_files.py dump PATH             the workbook as JSON, read by openpyxl
"""
import json
import sys
import zipfile

CT = ('<?xml version="1.0" encoding="UTF-8"?>'
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      '<Default Extension="xml" ContentType="application/xml"/></Types>')
PKG_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'


def package(out, parts):
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)


def workbook_parts(sheets, rels_extra='', strings=None):
    """sheets: list of (name, rel type, target, xml or None)."""
    parts = {'[Content_Types].xml': CT, '_rels/.rels': PKG_RELS}
    wb = f'<workbook {NS} {RNS}><sheets>'
    rels = '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    for i, (name, kind, target, xml) in enumerate(sheets, 1):
        wb += f'<sheet name="{name}" sheetId="{i}" r:id="rId{i}"/>'
        rels += f'<Relationship Id="rId{i}" Type="{REL}{kind}" Target="{target}"/>'
        if xml is not None:
            parts['xl/' + target.lstrip('/').removeprefix('xl/')] = xml
    if strings is not None:
        rels += f'<Relationship Id="rIdS" Type="{REL}sharedStrings" Target="sharedStrings.xml"/>'
        parts['xl/sharedStrings.xml'] = strings
    parts['xl/workbook.xml'] = wb + '</sheets></workbook>'
    parts['xl/_rels/workbook.xml.rels'] = rels + rels_extra + '</Relationships>'
    return parts


def openpyxl_file(out):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Sheet1'
    ws['A1'] = '名称'
    ws['B2'] = 12.5
    ws['C3'] = 50
    ws['D10'] = 'text with, comma'
    ws['E5'] = -0.000123
    ws['F6'] = 123456789012345678
    ws['G7'] = True
    ws['H8'] = '=1+2'
    ws['XFD1048576'] = 'last cell'
    data = wb.create_sheet('Data')
    data['A1'] = 'second'
    data['B1'] = 0.1 + 0.2
    wb.save(out)


def handmade_file(out):
    strings = (f'<sst {NS} count="3" uniqueCount="3">'
               '<si><t>plain</t></si>'
               '<si><r><t>rich </t></r><r><rPr><b/></rPr><t xml:space="preserve">text </t></r>'
               '<rPh sb="0" eb="1"><t>PHONETIC</t></rPh></si>'
               '<si><t>line_x000D__x000A_break</t></si></sst>')
    sheet = (f'<worksheet {NS}><sheetData>'
             '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c>'
             '<c r="C2" t="s"><v>2</v></c></row>'
             '<row r="3"><c r="A3" t="inlineStr"><is><t>色卡</t></is></c>'
             '<c r="B3" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c>'
             '<c r="C3" t="str"><f>A3</f><v>formula text</v></c>'
             '<c r="D3" t="b"><v>1</v></c><c r="E3" t="e"><v>#DIV/0!</v></c>'
             '<c r="F3"><v>2.5e-3</v></c><c r="G3" s="1"/></row>'
             '<row><c><v>7</v></c><c><v>8</v></c></row>'
             '</sheetData></worksheet>')
    parts = workbook_parts([('Chart', 'chartsheet', 'chartsheets/sheet1.xml', '<chartsheet/>'),
                            ('Hand', 'worksheet', '/xl/worksheets/data.xml', sheet)],
                           strings=strings)
    package(out, parts)


def xls_file(out):
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('Sheet1')
    ws.write(0, 0, '名称')
    ws.write(1, 1, 12.5)
    ws.write(2, 2, 50)
    ws.write(9, 3, 'gap before')
    ws.write(4, 4, -7)
    data = wb.add_sheet('Data')
    data.write(0, 0, 'second')
    wb.save(out)


def cards_xls(out):
    """Rows 1 to 30: A a name (empty in row 5), B to D L*, a*, b*, G a marker."""
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('Sheet1')
    for r in range(1, 31):
        i = r - 1
        if r != 5:
            ws.write(i, 0, f'样品{r}')
        ws.write(i, 1, 'x12' if r == 6 else 50.0 + r)   # L*; row 6 no number
        ws.write(i, 2, str(r % 7))      # a* as a text
        ws.write(i, 3, -r / 2)          # b*
        ws.write(i, 6, f'old{r}')
    wb.add_sheet('Other').write(0, 0, 'untouched')
    wb.save(out)


def bomb(out):
    big = b'<worksheet><sheetData>' + b' ' * (65 << 20) + b'</sheetData></worksheet>'
    parts = workbook_parts([('Sheet1', 'worksheet', 'worksheets/sheet1.xml', None)])
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)
        z.writestr('xl/worksheets/sheet1.xml', big)


def dump(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    result = []
    for ws in wb.worksheets:
        cells = {}
        # The stored cells only: iterating rows would visit the whole grid.
        for c in ws._cells.values():
            if c.value is not None:
                cells[c.coordinate] = [type(c.value).__name__, c.value, c.number_format]
        result.append({'name': ws.title, 'cells': cells})
    json.dump(result, sys.stdout, ensure_ascii=False)


def main():
    cmd, arg = sys.argv[1], sys.argv[2]
    if cmd == 'openpyxl':
        openpyxl_file(arg)
    elif cmd == 'handmade':
        handmade_file(arg)
    elif cmd == 'xls':
        xls_file(arg)
    elif cmd == 'cards-xls':
        cards_xls(arg)
    elif cmd == 'bomb':
        bomb(arg)
    elif cmd == 'zip':
        package(arg, dict(p.split('=', 1) for p in sys.argv[3:]))
    elif cmd == 'dump':
        dump(arg)
    else:
        sys.exit('unknown command ' + cmd)


if __name__ == '__main__':
    main()
