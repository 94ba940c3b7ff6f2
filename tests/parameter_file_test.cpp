#include <gtest/gtest.h>

#include <filesystem>

#include "io/parameter_file.hpp"
#include "platform/errors.hpp"
#include "run/growth.hpp"
#include "platform/run_state.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;

namespace {

// Each vector follows its own formula, so a value read into the wrong vector or slot shows up in a
// comparison. The searches below rely on these numbers: P[1] is 1.25, P[2] is 2.5 and K[1] is -2.
ParameterSet sampleSet() {
    ParameterSet s;
    for (int i = 1; i <= 31; ++i) s.P[i] = i * 1.25;
    for (int i = 1; i <= 20; ++i) s.K[i] = i - 3;
    for (int i = 1; i <= 10; ++i) s.KC[i] = i * 0.5;
    for (int i = 1; i <= 20; ++i) s.PC[i] = i * 0.01;
    for (int i = 1; i <= 10; ++i) s.PS[i] = -i;
    for (int i = 1; i <= 10; ++i) s.KS[i] = 10 * i;
    s.FILT = "site A, spruce";
    return s;
}

// Splits at CR LF only, so a lone CR or LF stays inside its line. Text after the last CR LF is not
// returned but fails the check at the end; empty text gives no lines and passes.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0, pos;
    while ((pos = text.find("\r\n", start)) != std::string::npos) {
        out.push_back(text.substr(start, pos - start));
        start = pos + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return out;
}

}  // namespace

TEST(ParameterFile, ReadsEveryVectorInOrder) {
    ParameterSet want = sampleSet();
    ParameterSet got = parseParameterFile(parameterText(want), "x.par");
    EXPECT_EQ(got.P, want.P);
    EXPECT_EQ(got.K, want.K);
    EXPECT_EQ(got.KC, want.KC);
    EXPECT_EQ(got.PC, want.PC);
    EXPECT_EQ(got.PS, want.PS);
    EXPECT_EQ(got.KS, want.KS);
    EXPECT_EQ(got.FILT, want.FILT);
}

TEST(ParameterFile, BadInputsGiveTheResultOrTheTypedError) {
    const std::string good = parameterText(sampleSet());
    const std::size_t ksStart = good.find("integer arrey ks(10)");
    const std::size_t kStart = good.find("INTEGER ARRAY K(20)");
    std::string crOnly = good, mixed = good, commaInP = good, letters = good, realInK = good;
    for (std::size_t p; (p = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(p + 1, 1);
    for (std::size_t p = 0, n = 0; (p = mixed.find("\r\n", p)) != std::string::npos; ++n)
        if (n % 2) mixed.erase(p, 1); else p += 2;
    commaInP.replace(commaInP.find("1.2500"), 6, "1,2500");
    letters.replace(letters.find("2.5000"), 6, "2.5abc");
    realInK.replace(realInK.find("-2", kStart), 2, "-2.0");
    std::string blankLine = good;
    blankLine.insert(blankLine.find("  2.5000"), "\r\n");  // shifts every later value
    std::string hugeLine = good;
    hugeLine.replace(hugeLine.find("site A, spruce"), 14, std::string(1 << 20, 'x'));
    std::string nul = good;
    nul.replace(nul.find("2.5000"), 6, std::string("2.5\0junk", 8));
    std::string junk(4096, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131) % 256);

    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"ends in P", good.substr(0, good.find(" 10 ")), false},
        {"ends in PS", good.substr(0, ksStart - 20), false},
        {"ends in KS", good.substr(0, ksStart + 40), true},
        {"CR only", crOnly, true},
        {"mixed line ends", mixed, true},
        {"comma in a real", commaInP, false},
        {"letters glued to a number", letters, false},
        {"1.0 in an integer field", realInK, false},
        {"blank value line", blankLine, true},  // the value comes from the next line
        {"megabyte line", hugeLine, true},
        {"NUL inside a value", nul, true},
        {"binary junk", junk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ok) {
            EXPECT_NO_THROW(parseParameterFile(c.text, "g.par"));
        } else {
            try {
                parseParameterFile(c.text, "g.par");
                ADD_FAILURE() << "no error";
            } catch (const ParameterFileError& e) {
                // The program's own text, then the cause on a line of its own.
                const std::string what = e.what();
                EXPECT_EQ(what.substr(0, what.find('\n')), "Error reading! File of Parametresg.par check file please");
                EXPECT_EQ(what.substr(what.find('\n') + 1).rfind("line ", 0), 0u) << what;
                EXPECT_EQ(e.caption(), "Внимание");
            }
        }
    }
    ParameterSet ks = parseParameterFile(cases[3].text, "g.par");
    EXPECT_EQ(ks.KS[10], 0);  // a missing integer reads 0
    EXPECT_EQ(parseParameterFile(nul, "g.par").P[2], 2.5);
    EXPECT_EQ(parseParameterFile(blankLine, "g.par").P[2], 2.5);
    std::string headerShifted = good;
    headerShifted.insert(kStart, "\r\n");  // the skipped line is now the blank one
    EXPECT_THROW(parseParameterFile(headerShifted, "g.par"), ParameterFileError);

    TempDir dir;
    EXPECT_THROW(readParameterFile(dir / "missing.par"), ParameterFileError);
    EXPECT_THROW(readParameterFile(dir.path()), ParameterFileError);

    // Each cause on the second line, the first kept as it always was.
    writeText(dir / "blank.par", " \r\n\r\n");
    writeText(dir / "table.par", "key,value\r\nP1,6\r\n");
    std::string k3 = good;
    k3.replace(k3.find("-2", kStart), 2, "-2.0");
    writeText(dir / "k.par", k3);
    const std::pair<std::string, std::string> causes[] = {
        {dir / "missing.par", "the file does not exist"},
        {dir.path(), "it is a folder, not a file"},
        {dir / "blank.par", "the file is empty"},
        {dir / "table.par", "line 3: the file ends before the value of P1 ("},  // its two lines skipped, the third read as the title
        {dir / "k.par", "line 37: \"-2.0\" is not a valid number (K1, a whole number)"},
    };
    for (const auto& [file, cause] : causes) {
        try {
            readParameterFile(file);
            ADD_FAILURE() << file;
        } catch (const ParameterFileError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.substr(0, what.find('\n')), "Error reading! File of Parametres" + file + " check file please");
            EXPECT_NE(what.find('\n' + cause), std::string::npos) << what;
        }
    }
}

TEST(SaveResult, LayoutRoundTripAndRepeatedSave) {
    TempDir dir;
    ParameterSet s = sampleSet();
    s.P[1] = 5;
    s.P[7] = 123456.78901;  // wider than its field: the line grows
    s.KS[3] = 7;
    writeText(dir / "src.par", parameterText(s));
    RunState st;
    storeParameterCopies(st, s);
    st.KS_RES[3] = 7.4;

    saveParameterFile(st, dir / "src.par", dir / "out.par");
    std::string saved = readText(dir / "out.par");
    std::vector<std::string> l = lines(saved);
    ASSERT_EQ(l.size(), 110u);
    EXPECT_EQ(l[0], "File of parameters");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "site A, spruce");
    EXPECT_EQ(l[3], "PARAMETERS   FORMAT");
    EXPECT_EQ(l[4], "  5.0000   1 T1   - Minimum temperature for tree growth");
    EXPECT_EQ(l[10], "123456.7890   7 Tm   - Sum of temperature for start soil melting");
    EXPECT_EQ(l[34], " 38.7500  31 \t     - Coefficient of solar modification");
    EXPECT_EQ(l[35], "INTEGER ARRAY K(20)");
    EXPECT_EQ(l[36], "    -2   1  \t - Soil melting  (1), no (0)");
    EXPECT_EQ(l[37], "    -1   2 \t - This parameter is changed by program");
    EXPECT_EQ(l[56], "");
    EXPECT_EQ(l[57], "0.50 kc");  // the kept text starts with the source's blank: none added
    EXPECT_EQ(l[68], "0.01 pc");
    EXPECT_EQ(l[88], "Real array ps(10)");
    EXPECT_EQ(l[89], "-1.00 ps");
    EXPECT_EQ(l[99], "integer arrey ks(10)");
    EXPECT_EQ(l[102], " 7 ks");

    ParameterSet back = parseParameterFile(saved, "out.par");
    for (int i = 1; i <= 31; ++i) EXPECT_NEAR(back.P[i], s.P[i], 0.00005) << i;
    EXPECT_EQ(back.K, s.K);
    EXPECT_EQ(back.KC, s.KC);
    EXPECT_EQ(back.KS[3], 7);

    // Saving with the saved file as source, again and again: the same bytes.
    for (int k = 0; k < 3; ++k) {
        saveParameterFile(st, dir / "out.par", dir / "again.par");
        EXPECT_EQ(readText(dir / "again.par"), saved) << k;
        writeText(dir / "out.par", readText(dir / "again.par"));
    }
    // A line without a comment gets the blank, once.
    std::string tight = parameterText(s);
    tight.replace(tight.find(" kc"), 3, "");
    writeText(dir / "tight.par", tight);
    saveParameterFile(st, dir / "tight.par", dir / "t1.par");
    saveParameterFile(st, dir / "t1.par", dir / "t2.par");
    EXPECT_EQ(lines(readText(dir / "t1.par"))[57], "0.50 ");
    EXPECT_EQ(readText(dir / "t2.par"), readText(dir / "t1.par"));
}

TEST(SaveResult, KeptCommentsAreCutAt50And62) {
    TempDir dir;
    std::string text = parameterText(sampleSet());
    const std::string longText(100, 'c');
    text.replace(text.find(" kc"), 3, " " + longText);
    text.replace(text.find(" pc"), 3, " " + longText);
    writeText(dir / "src.par", text);
    RunState st;
    saveParameterFile(st, dir / "src.par", dir / "out.par");
    std::vector<std::string> l = lines(readText(dir / "out.par"));
    // Kept: the blank after the number, then 61 (of 62) or 49 (of 50) c.
    EXPECT_EQ(l[57], "0.00 " + std::string(61, 'c'));
    EXPECT_EQ(l[68], "0.00 " + std::string(49, 'c'));
}

TEST(SaveResult, BeforeAnyCalculationWritesZeros) {
    TempDir dir;
    writeText(dir / "src.par", parameterText(sampleSet()));
    RunState fresh;
    saveParameterFile(fresh, dir / "src.par", dir / "out.par");
    std::vector<std::string> l = lines(readText(dir / "out.par"));
    // The source names a site here, but the line comes from the state's FILT, which is still
    // empty.
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[4].substr(0, 12), "  0.0000   1");
    EXPECT_EQ(l[36].substr(0, 10), "     0   1");
    EXPECT_EQ(l[100].substr(0, 2), " 0");
}

TEST(SaveResult, NothingWrittenWhenSourceOrTargetFails) {
    TempDir dir;
    RunState st;
    // The source stops after its first P value, so it can be opened but not read to its end.
    writeText(dir / "bad.par", "File\r\n\r\nline\r\nP\r\n1.0\r\n");
    EXPECT_THROW(saveParameterFile(st, dir / "bad.par", dir / "out.par"), InputOutputError);
    EXPECT_THROW(saveParameterFile(st, dir / "none.par", dir / "out.par"), InputOutputError);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.par"));

    writeText(dir / "src.par", parameterText(sampleSet()));
    writeText(dir / "keep.par", "old content");
    EXPECT_THROW(saveParameterFile(st, dir / "src.par", dir / "no/such/dir/out.par"), InputOutputError);
    std::filesystem::create_directory(dir / "target-is-dir");
    EXPECT_THROW(saveParameterFile(st, dir / "src.par", dir / "target-is-dir"), InputOutputError);
    // After the failed saves no entry of the directory may have ".part" in its path, so a
    // temporary file must not outlive the error.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << "temporary file left";
}
