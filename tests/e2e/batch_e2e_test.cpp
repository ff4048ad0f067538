// End to end, the batch mode: the real corvane.exe run as "corvane /index ..." with its output
// redirected to files, as a batch file or a scheduled task would run it. Drive W: (prepared by
// tests/e2e/run.sh) holds the tree W:\arch:
//   a.gif b.jpg                  two images
//   2003\e1\x.png c.gif          a folder of a folder
//   2003\empty\notes.txt         no images
//   .hidden\h.gif                hidden by its name; Hid\ and Sys\ get their attribute here
//   Café\k.jpg  ω\w.gif          names inside and outside the code pages
//   cd\r.gif                     a read-only medium mounted there (when the machine allows
//                                it); like a volume mounted in a folder on Windows, Wine shows
//                                the mount point as a reparse point, so /s does not enter it
//   loop -> ../arch              a symbolic link back to W:\arch itself
// Every page it writes must be the page the window writes for the same folder and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"
// After windows.h (from the support header): the module list of a running process.
#include <tlhelp32.h>


using namespace e2e;

namespace {

// Text as the program writes it without a console: the OEM code page, each line ending in CR LF.
std::string Oem(const std::wstring& text) {
    std::wstring lines = text;
    std::string bytes(lines.size() * 4 + 1, '\0');
    const int n = WideCharToMultiByte(GetOEMCP(), WC_NO_BEST_FIT_CHARS, lines.data(),
                                      static_cast<int>(lines.size()), &bytes[0],
                                      static_cast<int>(bytes.size()), "?", nullptr);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// The output with the summary's time taken out.
std::string WithoutTime(const std::string& out) {
    static const std::regex time(", [0-9]+\\.[0-9] s\r\n$");
    EXPECT_TRUE(std::regex_search(out, time)) << out;
    return std::regex_replace(out, time, "\r\n");
}

// The window's page for a folder: start on it, set the options as given, press Display.
struct WindowOptions {
    bool gif = true, jpg = true, png = true;
    std::wstring height, width;  // empty: Full
};
std::string WindowPage(const std::wstring& folder, const WindowOptions& options = {}) {
    ClearRecorder();
    Corvane app(folder);
    if (!options.gif) app.Click(kChkGIF);
    if (!options.jpg) app.Click(kChkJPG);
    if (!options.png) app.Click(kChkPNG);
    if (!options.height.empty()) {
        app.Click(kOptHeightPixel);
        app.TypeText(kTxtHeight, options.height);
    }
    if (!options.width.empty()) {
        app.Click(kOptWidthPixel);
        app.TypeText(kTxtWidth, options.width);
    }
    app.Click(kCmdDisplay);
    EXPECT_TRUE(WaitForRecorder(1));
    const std::vector<RecorderCall> calls = RecorderCalls();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.empty() ? std::string() : calls[0].args.at(0),
              Narrow(folder) + "\\Corvane.htm");
    EXPECT_EQ(app.CloseWindow(), 0u);
    return ReadFileBytes(folder + L"\\Corvane.htm");
}

const std::wstring kCafe = L"W:\\arch\\Caf\u00e9";
const std::wstring kOmega = L"W:\\arch\\\u03c9";

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        ClearRecorder();
        DeleteFileW(L"C:\\Corvane.htm");
        CreateDirectoryW(L"W:\\arch\\Hid", nullptr);
        CreateDirectoryW(L"W:\\arch\\Sys", nullptr);
        CopyFileW(L"W:\\arch\\a.gif", L"W:\\arch\\Hid\\h.gif", FALSE);
        CopyFileW(L"W:\\arch\\a.gif", L"W:\\arch\\Sys\\s.gif", FALSE);
        SetFileAttributesW(L"W:\\arch\\Hid", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
        SetFileAttributesW(L"W:\\arch\\Sys", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
        readOnly = FileExists(L"W:\\arch\\cd\\r.gif");
    }
    bool readOnly = false;
};

TEST_F(Batch, WalksTheTreeReportsEachFolderAndWritesTheWindowsPages) {
    ASSERT_TRUE(FileExists(L"W:\\arch\\loop\\a.gif")) << "the link loop is in place";
    // The read-only folder is named as well: below W:\arch the walk does not enter it.
    const BatchRun run = RunCorvane(L"/index /s W:\\arch W:\\arch\\cd");

    std::wstring expected =
        L"Wrote W:\\arch\\Corvane.htm (2 images)\r\n"
        L"Wrote W:\\arch\\2003\\e1\\Corvane.htm (2 images)\r\n"
        L"Wrote " +
        kCafe +
        L"\\Corvane.htm (1 image)\r\n"
        L"Wrote " +
        kOmega + L"\\Corvane.htm (1 image)\r\n";
    expected += readOnly ? L"Skipped W:\\arch\\cd: cannot write Corvane.htm there\r\n"
                         : L"No images in W:\\arch\\cd or below it (*.gif;*.jpg;*.png)\r\n";
    expected += readOnly ? L"Done: 4 pages, 6 images, 1 folder skipped\r\n"
                         : L"Done: 4 pages, 6 images, 0 folders skipped\r\n";
    EXPECT_EQ(WithoutTime(run.out), Oem(expected));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, readOnly ? 1u : 0u);

    // No page where the walk must not go, none at the window's fallback place; no setting
    // written, nothing handed to the shell.
    for (const wchar_t* none : {L"W:\\arch\\2003", L"W:\\arch\\2003\\empty", L"W:\\arch\\.hidden",
                                L"W:\\arch\\Hid", L"W:\\arch\\Sys", L"W:\\arch\\cd"})
        EXPECT_FALSE(FileExists(std::wstring(none) + L"\\Corvane.htm")) << Narrow(none);
    EXPECT_FALSE(FileExists(L"C:\\Corvane.htm"));
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"<absent>");
    EXPECT_EQ(ReadSetting(L"Settings", L"Top"), L"<absent>");
    EXPECT_TRUE(RecorderCalls().empty());

    // Each page is the one the window writes for that folder.
    for (const std::wstring& folder :
         {std::wstring(L"W:\\arch"), std::wstring(L"W:\\arch\\2003\\e1"), kCafe, kOmega}) {
        const std::string batchPage = ReadFileBytes(folder + L"\\Corvane.htm");
        ASSERT_FALSE(batchPage.empty()) << Narrow(folder);
        EXPECT_EQ(WindowPage(folder), batchPage) << Narrow(folder);
    }
}

TEST_F(Batch, TypesAndPixelsGiveTheWindowsPageWithTheSameOptions) {
    const BatchRun run = RunCorvane(L"/index /t png,gif /h 48 /w:64 W:\\arch\\2003\\e1 \"" + kCafe +
                                    L"\" W:\\arch\\2003\\empty");
    EXPECT_EQ(WithoutTime(run.out), Oem(L"Wrote W:\\arch\\2003\\e1\\Corvane.htm (2 images)\r\n"
                                        L"No images in " +
                                        kCafe +
                                        L" (*.gif;*.png)\r\n"
                                        L"No images in W:\\arch\\2003\\empty (*.gif;*.png)\r\n"
                                        L"Done: 1 page, 2 images, 0 folders skipped\r\n"));
    EXPECT_EQ(run.exitCode, 0u);
    const std::string batchPage = ReadFileBytes(L"W:\\arch\\2003\\e1\\Corvane.htm");
    WindowOptions options;
    options.jpg = false;
    options.height = L"48";
    options.width = L"64";
    EXPECT_EQ(WindowPage(L"W:\\arch\\2003\\e1", options), batchPage);
    EXPECT_NE(batchPage.find("HEIGHT=\"48\" WIDTH=\"64\">"), std::string::npos);
}

// Typed at a command prompt: no redirection, so the lines go to the prompt's console, where a
// name outside every code page still shows as itself. (Wine hands the program the console's
// handles; Windows gives a window program none, and it attaches to the console instead.)
TEST_F(Batch, WithoutRedirectionTheLinesGoToTheParentsConsole) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    std::wstring cmd = L"\"" + Env(L"CORVANE_EXE") + L"\" /index \"" + kOmega + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);

    // The console's text, row by row.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    std::vector<std::wstring> rows;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, &row[0], static_cast<DWORD>(row.size()), COORD{0, y},
                                    &read);
        row.resize(row.find_last_not_of(L' ') + 1);
        rows.push_back(row);
    }
    CloseHandle(screen);
    FreeConsole();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], L"Wrote " + kOmega + L"\\Corvane.htm (1 image)");
    EXPECT_EQ(rows[1].rfind(L"Done: 1 page, 1 image, 0 folders skipped, ", 0), 0u)
        << Narrow(rows[1]);
}

TEST_F(Batch, BadCommandLinesPrintTheUsageAndWriteNothing) {
    DeleteFileW(L"W:\\arch\\Corvane.htm");
    // A lone "/" (with /s it would stand for the whole current drive) among them.
    for (const wchar_t* arguments : {L"/index /h big W:\\arch", L"/index /x W:\\arch", L"/index",
                                     L"/s W:\\arch", L"/index /s /", L"/index / W:\\arch"}) {
        const BatchRun run = RunCorvane(arguments);
        EXPECT_EQ(run.exitCode, 2u) << Narrow(arguments);
        EXPECT_EQ(run.out, "") << Narrow(arguments);
        EXPECT_NE(run.err.find("\r\n\r\nCorvane 2.9.47: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("corvane /index [/s] [/thumbs] [/t gif,jpg,png] [/h PIXELS] "
                               "[/w PIXELS] FOLDER...\r\n"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(FileExists(L"W:\\arch\\Corvane.htm")) << Narrow(arguments);
    }
    const BatchRun bad = RunCorvane(L"/index /h big W:\\arch");
    EXPECT_EQ(
        bad.err.rfind("Bad pixel value \"big\" for /h: give a whole number from 1 to 99999\r\n", 0),
        0u)
        << bad.err;

    const BatchRun lone = RunCorvane(L"/index /s /");
    EXPECT_EQ(lone.err.rfind("Unknown switch / (a drive's root is named C:\\)\r\n", 0), 0u)
        << lone.err;

    const BatchRun usage = RunCorvane(L"/?");
    EXPECT_EQ(usage.exitCode, 0u);
    EXPECT_EQ(usage.err, "");
    EXPECT_EQ(usage.out.rfind("Corvane 2.9.47: ", 0), 0u) << usage.out;
}

// A folder named in another letter case than the walk reaches it in is the same folder (the
// file system ignores case): one page, one line, whichever way round.
TEST_F(Batch, AFolderNamedInAnotherCaseIsDoneOnce) {
    for (const wchar_t* arguments : {L"/index /s W:\\arch\\2003 W:\\ARCH\\2003\\E1",
                                     L"/index W:\\ARCH\\2003\\E1 /s W:\\arch\\2003"}) {
        DeleteFileW(L"W:\\arch\\2003\\e1\\Corvane.htm");
        const BatchRun run = RunCorvane(arguments);
        EXPECT_EQ(run.exitCode, 0u) << Narrow(arguments);
        // Named first, the folder is done under the name given; the walk that then reaches it
        // passes it by, and finds no other image below W:\arch\2003.
        const bool namedFirst = std::wstring(arguments).find(L"/index W:") == 0;
        EXPECT_EQ(WithoutTime(run.out),
                  Oem(namedFirst
                          ? L"Wrote W:\\ARCH\\2003\\E1\\Corvane.htm (2 images)\r\n"
                            L"No images in W:\\arch\\2003 or below it (*.gif;*.jpg;*.png)\r\n"
                          : L"Wrote W:\\arch\\2003\\e1\\Corvane.htm (2 images)\r\n") +
                      Oem(L"Done: 1 page, 2 images, 0 folders skipped\r\n"))
            << Narrow(arguments);
        EXPECT_TRUE(FileExists(L"W:\\arch\\2003\\e1\\Corvane.htm"));
    }
}

// Letters beyond ASCII too: "CAFÉ" and "Café" are one folder.
TEST_F(Batch, AFolderNamedWithOtherAccentedCapitalsIsDoneOnce) {
    DeleteFileW(L"W:\\arch\\Caf\u00e9\\Corvane.htm");
    const BatchRun run = RunCorvane(L"/index /s W:\\ARCH\\CAF\u00c9 W:\\arch\\Caf\u00e9");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(WithoutTime(run.out), Oem(L"Wrote W:\\ARCH\\CAF\u00c9\\Corvane.htm (1 image)\r\n"
                                        L"Done: 1 page, 1 image, 0 folders skipped\r\n"));
    EXPECT_TRUE(FileExists(L"W:\\arch\\Caf\u00e9\\Corvane.htm"));
}

// Gallery pages with the real decoder: three photos get thumbnails (and ones of twice the size)
// in the hidden Corvane.thumbs, a picture already inside the box is its own, a damaged one gets
// a tile without a picture; a second run makes nothing and rewrites no thumbnail.
TEST_F(Batch, ThumbnailPagesWithTheRealDecoder) {
    const BatchRun first = RunCorvane(L"/index /thumbs /s W:\\photos");
    EXPECT_EQ(first.exitCode, 0u) << first.out;
    EXPECT_EQ(WithoutTime(first.out),
              Oem(L"Wrote W:\\photos\\Corvane.htm (5 images, 3 thumbnails made, 0 kept, 1 not "
                  L"decoded)\r\nDone: 1 page, 5 images, 3 thumbnails made, 0 kept, 1 not decoded, "
                  L"0 folders skipped\r\n"));
    const DWORD attributes = GetFileAttributesW(L"W:\\photos\\Corvane.thumbs");
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    const std::string page = ReadFileBytes(L"W:\\photos\\Corvane.htm");
    auto tile = [](const std::string& name, int w, int h, bool twice) {
        const std::string at = ThumbnailUrlFolder(name);
        return "\r\n<FIGURE STYLE=\"--w:" + std::to_string(w) + ";--h:" + std::to_string(h) +
               "\"><A HREF=\"" + name + "\"><IMG SRC=\"" + at + name + ".jpg\" SRCSET=\"" + at +
               name + ".jpg 1x, " + (twice ? at + name + "%402x.jpg" : name) + " 2x\" WIDTH=\"" +
               std::to_string(w) + "\" HEIGHT=\"" + std::to_string(h) +
               "\" LOADING=\"lazy\" DECODING=\"async\" ALT=\"" + name + "\"></A><FIGCAPTION>" +
               name + "<BR>";
    };
    for (const std::string& line :
         {std::string("\r\n<FIGURE CLASS=\"nopic broken\"><FIGCAPTION><A "
                      "HREF=\"broken.jpg\">broken.jpg</A><BR>"),
          tile("land.jpg", 300, 200, true),
          std::string("\r\n<FIGURE STYLE=\"--w:48;--h:32;--x:1\"><A HREF=\"small.gif\"><IMG "
                      "SRC=\"small.gif\" WIDTH=\"48\" "
                      "HEIGHT=\"32\" LOADING=\"lazy\" DECODING=\"async\" "
                      "ALT=\"small.gif\"></A><FIGCAPTION>small.gif<BR>"),
          tile("tall.png", 100, 200, true),
          // Stored 600 x 400 with EXIF orientation 6: it stands upright.
          tile("turned.jpg", 133, 200, true)})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
    for (const wchar_t* name : {L"land.jpg", L"tall.png", L"turned.jpg"})
        EXPECT_EQ(ReadFileBytes(ThumbnailFile(L"W:\\photos", name, true)).substr(0, 2), "\xFF\xD8")
            << Narrow(name);
    const std::string thumb = ReadFileBytes(L"W:\\photos\\Corvane.thumbs\\73\\land.jpg.jpg");
    ASSERT_GT(thumb.size(), 4u);
    EXPECT_EQ(thumb.substr(0, 2), "\xFF\xD8");

    auto written = [](const wchar_t* path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(path, GetFileExInfoStandard, &data);
        return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
    };
    const uint64_t before = written(L"W:\\photos\\Corvane.thumbs\\73\\land.jpg.jpg");
    Sleep(1100);
    const BatchRun second = RunCorvane(L"/index /thumbs W:\\photos");
    EXPECT_EQ(second.exitCode, 0u);
    EXPECT_NE(second.out.find("(5 images, 0 thumbnails made, 3 kept, 1 not decoded)"),
              std::string::npos)
        << second.out;
    EXPECT_EQ(written(L"W:\\photos\\Corvane.thumbs\\73\\land.jpg.jpg"), before);
    EXPECT_EQ(ReadFileBytes(L"W:\\photos\\Corvane.htm"), page);
}

// The hostile set (tests/tools/make-hostile.sh --small), each file alone in its folder of H:.
// No file may swell the run past the decoders' budget or stall it: a GIF of 600 full frames, a
// PNG whose text chunk inflates to 300 MiB (both took over 600 MiB before their decoders were
// bounded), a progressive JPEG of more scans than any encoder writes or of more coefficients than
// the budget holds, interlaced PNGs of 81 MP (324 MB as whole pictures); headers found wherever
// they lie; files cut short show what they hold; a GIF frame reaching past its screen is cut at
// the screen's edge; a panorama no JPEG is long enough for, shown without a picture and never
// listed as failed.
TEST_F(Batch, HostileFilesNeitherSwellNorStallARun) {
    enum Outcome { kThumbnail, kDamaged, kNotDecoded, kNoThumbnail };
    const struct {
        const wchar_t* name;
        Outcome outcome;
    } rows[] = {
        {L"gif-600-frames.gif", kThumbnail},
        {L"png-ztxt-300mb.png", kThumbnail},
        {L"jpeg-576-scans.jpg", kNotDecoded},
        {L"jpeg-metadata-359kb.jpg", kThumbnail},
        {L"jpeg-icc-2-segments.jpg", kThumbnail},
        {L"jpeg-icc-3-segments.jpg", kThumbnail},
        {L"jpeg-progressive-100mp.jpg", kNotDecoded},
        {L"png-panorama-200000x500.png", kNoThumbnail},
        {L"jpeg-stray-byte.jpg", kThumbnail},
        {L"jpeg-cut-30pct.jpg", kDamaged},
        {L"png-cut-40pct.png", kDamaged},
        {L"gif-cut-50pct.gif", kDamaged},
        {L"png-interlaced-81mp.png", kThumbnail},
        {L"png-interlaced-1bit-9000x9000.png", kThumbnail},
        {L"png-16bit-20mp.png", kThumbnail},
        {L"gif-frame-past-edge.gif", kThumbnail},
        {L"jpeg-progressive-cut-1-scan.jpg", kDamaged},
        {L"normal-progressive.jpg", kThumbnail},
        {L"normal-photo.png", kThumbnail},
        {L"normal-photo.gif", kThumbnail},
    };
    // The decoders' shared budget is 256 MiB; the program itself takes some 30.
    const SIZE_T bound = SIZE_T{320} << 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        const std::wstring name = row.name;
        std::wstring folderName = name;
        std::replace(folderName.begin(), folderName.end(), L'.', L'-');
        const std::wstring folder = L"H:\\" + folderName;
        const std::wstring thumbs = folder + L"\\Corvane.thumbs";
        for (const wchar_t* file : {L"failed.txt", L"records.txt"})
            DeleteFileW((thumbs + L"\\" + file).c_str());
        RemoveThumbnailFolder(thumbs);
        DeleteFileW((folder + L"\\Corvane.htm").c_str());

        SIZE_T peak = 0;
        const BatchRun run = FinishCorvane(StartCorvane(L"/index /thumbs " + folder), &peak);
        EXPECT_EQ(run.exitCode, 0u) << run.out;
        EXPECT_LT(peak, bound) << (peak >> 20) << " MiB";
        const bool none = row.outcome == kNotDecoded || row.outcome == kNoThumbnail;
        const wchar_t* counts =
            row.outcome == kThumbnail ? L"1 thumbnail made, 0 kept, 0 not decoded"
            : row.outcome == kDamaged ? L"1 thumbnail made (1 damaged), 0 kept, 0 not decoded"
                                      : L"0 thumbnails made, 0 kept, 1 not decoded";
        EXPECT_EQ(run.out.substr(0, run.out.find("\r\n") + 2),
                  Oem(L"Wrote " + folder + L"\\Corvane.htm (1 image, " + counts + L")\r\n"));

        // The page's tile: around the thumbnail, or without a picture. (The names need no
        // percent-encoding.)
        const std::string page = ReadFileBytes(folder + L"\\Corvane.htm");
        const std::string thumbLine = "\"><A HREF=\"" + Narrow(name) + "\"><IMG SRC=\"" +
                                      ThumbnailUrlFolder(Narrow(name)) + Narrow(name) + ".jpg\"";
        const std::string plainLine =
            "<FIGURE CLASS=\"nopic broken\"><FIGCAPTION><A HREF=\"" + Narrow(name) + "\">";
        if (row.outcome == kNotDecoded) {
            EXPECT_NE(page.find(plainLine), std::string::npos) << page;
            EXPECT_NE(ReadFileBytes(thumbs + L"\\failed.txt").find("\t" + Narrow(name) + "\r\n"),
                      std::string::npos);
        } else if (row.outcome == kNoThumbnail) {
            // The browser shows the photo itself: a plain tile, not a broken one.
            EXPECT_NE(page.find("<FIGURE CLASS=\"nopic\"><FIGCAPTION><A HREF=\"" + Narrow(name) +
                                "\">"),
                      std::string::npos)
                << page;
            EXPECT_EQ(ReadFileBytes(thumbs + L"\\failed.txt").find(Narrow(name)),
                      std::string::npos);
        } else {
            EXPECT_NE(page.find(thumbLine), std::string::npos) << page;
            const std::string thumb = ReadFileBytes(ThumbnailFile(folder, name));
            EXPECT_EQ(thumb.substr(0, 2), "\xFF\xD8");
        }

        // A later run keeps what it made, a damaged photo's thumbnail too.
        SIZE_T againPeak = 0;
        const BatchRun again = FinishCorvane(StartCorvane(L"/index /thumbs " + folder), &againPeak);
        // Nothing is decoded again: the run's own memory (some 20 MiB), no decode's (the
        // panorama's took 70 MiB and more).
        if (none) {
            EXPECT_LT(againPeak, SIZE_T{40} << 20) << (againPeak >> 20) << " MiB";
        }
        EXPECT_NE(again.out.find(none ? "(1 image, 0 thumbnails made, 0 kept, 1 not decoded)"
                                      : "(1 image, 0 thumbnails made, 1 kept, 0 not decoded)"),
                  std::string::npos)
            << again.out;
    }
}

// Many folders of a few thousand long names each (made by run.sh), so that a run takes a while
// and each page is written in many pieces: W:\many\f000 ... f039.
const int kManyFolders = 40;
std::wstring ManyFolder(int i) {
    wchar_t name[32];
    swprintf(name, 32, L"W:\\many\\f%03d", i);
    return name;
}
// Removes the pages of earlier runs.
void ClearManyFolders() {
    for (int i = 0; i < kManyFolders; ++i) DeleteFileW((ManyFolder(i) + L"\\Corvane.htm").c_str());
}
// The temporary page files left in the many folders.
std::vector<std::wstring> TempPages() {
    std::vector<std::wstring> found;
    for (int i = 0; i < kManyFolders; ++i) {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((ManyFolder(i) + L"\\~Corvane.htm.*.tmp").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) continue;
        do found.push_back(ManyFolder(i) + L"\\" + fd.cFileName);
        while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    return found;
}

// The file names of the DLLs loaded in a running process.
std::vector<std::wstring> LoadedModules(DWORD pid) {
    std::vector<std::wstring> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    EXPECT_NE(snapshot, INVALID_HANDLE_VALUE) << GetLastError();
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more;
         more = Module32NextW(snapshot, &module))
        names.push_back(module.szModule);
    CloseHandle(snapshot);
    EXPECT_GT(names.size(), 2u) << "the process's modules could not be read";
    return names;
}

// Starts a run over the many folders in a process group of its own, waits until it is writing a
// page (its temporary file exists), interrupts it with `interrupt` and checks how it ended: exit
// code 3, the line naming the folder it stopped at, no temporary file, the pages before that
// folder whole, none after it.
void InterruptWhileWriting(const std::function<void(const PROCESS_INFORMATION&)>& interrupt) {
    ClearManyFolders();
    ASSERT_TRUE(
        FileExists(ManyFolder(kManyFolders - 1) + L"\\2499" + std::wstring(120, L'x') + L".gif"));
    std::wstring arguments = L"/index /s";
    for (int i = 0; i < kManyFolders; ++i) arguments += L" " + ManyFolder(i);
    PROCESS_INFORMATION pi = StartCorvane(arguments, CREATE_NEW_PROCESS_GROUP);
    // The run goes through the folders in order: the one after the last page is the one being
    // worked on.
    bool writing = false, ended = false;
    int at = 0;
    while (!writing && !ended) {
        while (at < kManyFolders && FileExists(ManyFolder(at) + L"\\Corvane.htm")) ++at;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((ManyFolder(at) + L"\\~Corvane.htm.*.tmp").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            FindClose(h);
            writing = true;
        } else {
            ended = WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
        }
    }
    ASSERT_FALSE(ended) << "the run ended before it could be interrupted";
    interrupt(pi);
    const BatchRun run = FinishCorvane(pi);

    EXPECT_EQ(run.exitCode, 3u) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(TempPages().empty()) << Narrow(TempPages().front());
    static const std::regex stopped(
        "(?:^|\r\n)Interrupted at W:\\\\many\\\\f([0-9]{3}): nothing more written\r\n"
        "Stopped: [0-9]+ pages?, [0-9][0-9,]* images?, 0 folders skipped, [0-9.]+ s\r\n$");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, stopped)) << run.out;
    const int stop = std::stoi(m[1].str());
    EXPECT_GE(stop, at) << run.out;
    for (int i = 0; i < kManyFolders; ++i) {
        const std::string page = ReadFileBytes(ManyFolder(i) + L"\\Corvane.htm");
        if (i < stop) {
            EXPECT_EQ(page.size() > 20 ? page.substr(page.size() - 20) : page,
                      "</P></BODY></HTML>\r\n")
                << i;
        } else {
            EXPECT_EQ(page, "") << "a page after the stop, in folder " << i;
        }
    }
}

TEST_F(Batch, CtrlBreakStopsTheRunWithoutLeavingATemporaryFile) {
    // The event goes through a console: the driver needs one of its own, and the run attaches
    // to it.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    InterruptWhileWriting([](const PROCESS_INFORMATION& pi) {
        if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pi.dwProcessId)) return;
        // Wine 8 refuses to send it from here (invalid handle, whatever console the driver has).
        // The event is then delivered as the system delivers it: a new thread in the run's
        // process at kernel32's CtrlRoutine, which calls the process's console handlers.
        const DWORD refused = GetLastError();
        // By way of void (*)(), the function type that converts to any other without a warning.
        auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
        ASSERT_NE(routine, nullptr) << "GenerateConsoleCtrlEvent failed with " << refused;
        HANDLE thread = CreateRemoteThread(pi.hProcess, nullptr, 0, routine,
                                           reinterpret_cast<void*>(CTRL_BREAK_EVENT), 0, nullptr);
        ASSERT_NE(thread, nullptr) << GetLastError();
        // It returns once a handler took the event: 1, or 0 when the process ignores it. The
        // run's handler waits until the run has stopped, so the process may end first, with
        // the run's own code (3), while the thread still waits.
        EXPECT_EQ(WaitForSingleObject(thread, Patient(30000)), WAIT_OBJECT_0);
        DWORD taken = 0;
        GetExitCodeThread(thread, &taken);
        EXPECT_TRUE(taken == 1u || taken == 3u) << taken;
        CloseHandle(thread);
    });
    FreeConsole();
}

TEST_F(Batch, TheSessionEndingStopsTheRunWithoutLeavingATemporaryFile) {
    InterruptWhileWriting([](const PROCESS_INFORMATION& pi) {
        // The run's hidden window: a top-level window of its process, of its own class.
        struct Find {
            DWORD pid;
            HWND window;
        } find{pi.dwProcessId, nullptr};
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                auto* f = reinterpret_cast<Find*>(lp);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                wchar_t cls[64] = L"";
                GetClassNameW(w, cls, 64);
                if (pid != f->pid || wcscmp(cls, L"CorvaneBatchRun") != 0) return TRUE;
                f->window = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&find));
        ASSERT_NE(find.window, nullptr);
        EXPECT_FALSE(IsWindowVisible(find.window));
        // The window system is there for this window alone: the DLLs of the main window, the
        // shell and COM load on their first use, which a run never comes to.
        for (const std::wstring& dll : LoadedModules(pi.dwProcessId))
            for (const wchar_t* unwanted :
                 {L"comctl32.dll", L"shell32.dll", L"shlwapi.dll", L"ole32.dll", L"comdlg32.dll"})
                EXPECT_NE(_wcsicmp(dll.c_str(), unwanted), 0) << Narrow(dll);
        DWORD_PTR agreed = 0;
        EXPECT_TRUE(
            SendMessageTimeoutW(find.window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 10000, &agreed));
        EXPECT_EQ(agreed, TRUE);
        // The window holds on to this until the run has stopped: the process then ends.
        PostMessageW(find.window, WM_ENDSESSION, TRUE, 0);
    });
}

}  // namespace
