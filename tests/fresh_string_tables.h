#pragma once
// The string tables as the program starts: nothing loaded, the tables of
// the program folder (resources/strings) read on the first look-up, in
// language 0.

#include "StringTable.h"
#include "scoped_env.h"

// The program reaches that state itself: a load with an empty root makes
// the program folder's tables the ones in use, and choosing a language
// leaves them to be read on the next look-up. The load is made while the
// program folder is the build's, whose tables are there, and in English,
// so that no text it leaves behind can pass for one read afresh in
// language 0. False when the build's tables could not be loaded.
inline bool ForgetStringTables()
{
    bool loaded = false;
    {
        ScopedProgramFolder build(QStringLiteral(ORVELA_BINARY_DIR));
        loaded = LoadStringTables(QString(), 2);
    }
    SetResLanguage(0);
    return loaded;
}
