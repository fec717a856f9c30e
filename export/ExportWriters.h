#pragma once
// Installs the writers of Save As for ".cpx", ".csv" and ".qtx" in a
// document.

class CKestrelDoc;

void RegisterExportWriters(CKestrelDoc& doc);
