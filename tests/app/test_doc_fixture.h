#pragma once
// Shared set-up of the document tests: a temporary program folder, the
// Simplified Chinese string tables of the build, scripted prompts and a clean
// record context.

#include "AppPaths.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "Prompt.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "../fixed_instrument.h"
#include "../scoped_env.h"
#include "SourceColor.h"
#include "StringTable.h"
#include "test_support.h"
#include "ViewServices.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace doctest {

using testsupport::EnsureApplication;
using testsupport::ReadAll;
using testsupport::WriteAll;

// The frame's values as a test sets them.
struct TestFrame : IFrameServices
{
    QString standardName = QStringLiteral("Target");
    QString sampleName = QStringLiteral("Sample");
    bool autoName = false;
    int titleUpdates = 0;

    QString StandardName() const override { return standardName; }
    QString SampleName() const override { return sampleName; }
    bool AutoNameSamples() const override { return autoName; }
    void UpdateMainTitle() override { ++titleUpdates; }
};

// A reading of level (percent) with a slope from 400 to 780 nm; 0 at 360 to
// 390 nm, as the instrument delivers it.
struct Spectrum
{
    float v[kSpectrumSlots] = {};
    explicit Spectrum(float level, float slope = 0.0f)
    {
        for (int i = 4; i < kSpectrumPoints; ++i)
            v[i] = level + slope * float(i);
    }
};

class DocFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(folder.isValid());
        programFolder.Set(folder.path());
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), 0));
        g_nLanguage = 0;
        RestoreDefaultRecordContext();
        instrument = std::make_unique<FixedInstrument>();
        for (int i = 0; i < kSpectrumPoints; ++i) {
            instrument->refs.m_arrCalSpectrum1[i] = 92.0f;
            instrument->refs.m_arrCalSpectrum2[i] = 1.5f;
        }
        doc.SetFrameServices(&frame);
    }
    void TearDown() override
    {
        instrument.reset();
        programFolder.Restore();
        g_nLanguage = 0;
    }

    QString path(const QString& relative) const { return folder.path() + u'/' + relative; }

    // Save As as the user does it: the name typed into the save dialog, the
    // questions and the success message answered with their first button.
    // True when the file was written.
    bool SaveAs(const QString& name)
    {
        prompts.QueuePath(path(name));
        return doc.SaveAs(false);
    }

    // A colour standard with n samples (names S1.., levels differ).
    void MakeColorDocument(int nSamples, float level = 40.0f)
    {
        Spectrum sci(level, 0.5f), sce(level - 2.0f, 0.5f);
        doc.SetColorStandard(sci.v, sce.v, TestModeSci, 1700000000);
        for (int k = 0; k < nSamples; ++k) {
            frame.sampleName = QStringLiteral("S%1").arg(k + 1);
            Spectrum a(level + 1.0f + float(k), 0.4f), b(level - 1.0f + float(k), 0.4f);
            doc.AddColorSample(a.v, b.v, k % 3, 1700000100 + k);
        }
    }

    QTemporaryDir folder;
    ScopedProgramFolder programFolder;
    // The reference spectra of a haze calibration, as the link handed them on.
    std::unique_ptr<FixedInstrument> instrument;
    ScriptedPrompts prompts;
    ScopedPromptService promptScope{&prompts};
    TestFrame frame;
    CKestrelDoc doc;
};

} // namespace doctest
