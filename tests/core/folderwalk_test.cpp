// Which folders there are below a GDB, links included, as the check, the bulk
// runs, the find field and the folder tree all take them.
#include "core/folderwalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/kitfolder.h"
#include "tests/support/other_user.h"
#include "tests/support/tempdir.h"
#include "tests/support/too_deep.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using vardolin::test::TempDir;
using vardolin::test::WriteBytes;

namespace {

// The walk as a list of paths below ROOT: an alias as "path -> the folder it
// leads to", a folder outside the GDB with "(outside)" after it.
std::vector<std::string> Seen(const std::vector<vardolin::WalkedFolder>& folders, const fs::path& root) {
    // Builds one line per folder, relative to the root with forward slashes. For example,
    // root/Links/HomeLink leading to root/Teams/Home gives "Links/HomeLink -> Teams/Home", and the
    // root itself gives ".".
    std::vector<std::string> seen;
    for (const auto& folder : folders) {
        std::string line = folder.path.lexically_relative(root).generic_string();
        if (folder.IsAlias()) line += " -> " + folder.aliasOf.lexically_relative(root).generic_string();
        if (folder.outsideRoot) line += " (outside)";
        seen.push_back(std::move(line));
    }
    return seen;
}

// Makes the folders, hiding those whose name starts with a dot as Windows hides them.
void MakeFolders(const TempDir& dir, const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        fs::create_directories(dir / folder);
#ifdef _WIN32
        // Climbs from the new folder up to the scratch folder, which is never marked, and sets the
        // hidden attribute on each dot-named part.
        for (fs::path part = dir / folder; part != dir.path(); part = part.parent_path()) {
            if (part.filename().string().starts_with(".")) SetFileAttributesW(part.c_str(), FILE_ATTRIBUTE_HIDDEN);
        }
#endif
    }
}

// Makes each link's parent folders first. A relative target resolves from the link's own folder.
// Returns false at the first link that cannot be made, and any earlier links stay in place.
bool MakeLinks(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& links) {
    std::error_code ec;
    for (const auto& [link, target] : links) {
        fs::create_directories((dir / link).parent_path());
        fs::create_directory_symlink(target, dir / link, ec);
        if (ec) return false;
    }
    return true;
}

// Each case gets a fresh scratch folder with its folders and links, walks its GDB, and compares
// what was seen. The expected lists are depth-first in name order, so "b/x" follows "b".
TEST(WalkFolders, EveryFolderOnceAndEveryLinkByWhereItLeads) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;                        // below the scratch folder
        std::vector<std::pair<std::string, std::string>> links;  // link below the scratch folder -> target
        std::vector<std::string> seen;                           // as Seen() gives it, relative to GDB
    };
    const std::vector<Case> cases = {
        {"plain folders in name order", {"GDB/b/x", "GDB/a"}, {}, {".", "a", "b", "b/x"}},
        {"a hidden folder is left out", {"GDB/.hidden/kit", "GDB/a"}, {}, {".", "a"}},
        {"a link to a folder inside the GDB is an alias, walked under its own name",
         {"GDB/Teams/Home"},
         {{"GDB/Links/HomeLink", "../Teams/Home"}},
         {".", "Links", "Links/HomeLink -> Teams/Home", "Teams", "Teams/Home"}},
        {"an alias given as a whole path",
         {"GDB/Teams/Home"},
         {{"GDB/HomeLink", "@/GDB/Teams/Home"}},
         {".", "HomeLink -> Teams/Home", "Teams", "Teams/Home"}},
        {"a link to the GDB itself is an alias of it",
         {"GDB/kit"},
         {{"GDB/kit/self", "../../GDB"}},
         {".", "kit", "kit/self -> ."}},
        {"a link to the parent is left out", {"GDB/kit"}, {{"GDB/up", ".."}}, {".", "kit"}},
        {"a link two folders up is left out", {"GDB/kit"}, {{"GDB/kit/up", "../.."}}, {".", "kit"}},
        {"a link to the machine's root is left out", {"GDB/kit"}, {{"GDB/all", "/"}}, {".", "kit"}},
        {"a link out of the GDB is walked, marked outside",
         {"GDB/kit", "outside/more"},
         {{"GDB/a", "../outside"}},
         {".", "a (outside)", "a/more (outside)", "kit"}},
        {"two links to one outside folder: walked once",
         {"GDB/kit", "outside/more"},
         {{"GDB/a", "../outside"}, {"GDB/b", "../outside"}},
         {".", "a (outside)", "a/more (outside)", "kit"}},
        {"an outside folder linking to itself",
         {"GDB/kit", "outside/more"},
         {{"GDB/a", "../outside"}, {"outside/again", "."}},
         {".", "a (outside)", "a/more (outside)", "kit"}},
        {"an outside folder linking back into the GDB: an alias there",
         {"GDB/kit", "outside/more"},
         {{"GDB/a", "../outside"}, {"outside/back", "../GDB/kit"}},
         {".", "a (outside)", "a/back -> kit (outside)", "a/more (outside)", "kit"}},
        {"a link to an outside folder already reached through its parent",
         {"GDB/kit", "outside/more"},
         {{"GDB/a", "../outside"}, {"GDB/b", "../outside/more"}},
         {".", "a (outside)", "a/more (outside)", "kit"}},
        {"links that lead round in a circle are no folders",
         {"GDB/kit"},
         {{"GDB/one", "two"}, {"GDB/two", "one"}},
         {".", "kit"}},
        {"a link to nothing is no folder", {"GDB/kit"}, {{"GDB/gone", "nothing"}}, {".", "kit"}},
#ifndef _WIN32
        {"a link whose own name is hidden", {"GDB/kit"}, {{"GDB/.hiddenlink", "kit"}}, {".", "kit"}},
#endif
    };
    // Counts the cases whose links could not be made. These cases are skipped, while the cases
    // without links are still checked.
    std::size_t withoutLinks = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MakeFolders(dir, c.folders);
        // Copied because the cases are const and a target starting "@/" must be rewritten.
        std::vector<std::pair<std::string, std::string>> links = c.links;
        for (auto& [link, target] : links) {
            // For example, "@/GDB/Teams/Home" becomes the whole path of GDB/Teams/Home under the
            // scratch folder, so an absolute target is tested too.
            if (target.starts_with("@/")) target = (dir / target.substr(2)).string();
        }
        if (!MakeLinks(dir, links)) {
            ++withoutLinks;
            continue;
        }

        std::size_t reported = 0;
        // The callback is given a count. Only its last value is kept, and that value must equal
        // the number of folders returned.
        const auto walk = vardolin::WalkFolders(dir / "GDB", [&](std::size_t n) { reported = n; });
        EXPECT_EQ(Seen(walk.folders, dir / "GDB"), c.seen);
        EXPECT_EQ(reported, walk.folders.size());
        // Circular links, dangling links and links leading up or to the machine's root are all
        // left out without an error.
        EXPECT_TRUE(walk.errors.empty());
        for (const auto& folder : walk.folders) {
            // An alias is never read: what lies in it is the folder's it leads to.
            if (folder.IsAlias()) {
                EXPECT_TRUE(folder.files.empty() && fs::is_directory(folder.aliasOf));
            }
        }
    }
    // Skipped only after the loop, so every case that could run was checked first.
    if (withoutLinks > 0) GTEST_SKIP() << withoutLinks << " cases need folder links, which cannot be made here";
}

// The tree lists one level at a time and takes each entry by the walk's own rule.
TEST(FolderRoot, TakesEachEntryAsTheWalkDoes) {
    TempDir dir;
    MakeFolders(dir, {"GDB/Teams/Home", "GDB/.hidden", "outside"});
    WriteBytes(dir / "GDB" / "notes.txt", "x");
    if (!MakeLinks(dir, {{"GDB/HomeLink", "Teams/Home"},
                         {"GDB/Out", "../outside"},
                         {"GDB/Up", ".."},
                         {"GDB/Self", "."},
                         {"GDB/Gone", "nothing"},
                         {"GDB/NotesLink", "notes.txt"}}))
        GTEST_SKIP() << "folder links cannot be made here";
    // A root that opens without error is needed before any entry can be classified.
    const vardolin::FolderRoot root(dir / "GDB");
    ASSERT_FALSE(root.error());
    using vardolin::EntryKind;
    using vardolin::ListedType;
    struct Case {
        const char* name;
        ListedType listed;
        EntryKind kind;
    };
    // Several names are given both with their listed type and with Unknown, as when the listing
    // cannot tell the type. The kind must come out the same either way. A link to the parent is
    // Enclosing, while a link to the folder itself is an Alias.
    const std::vector<Case> cases = {
        {"Teams", ListedType::Folder, EntryKind::Folder},        {"Teams", ListedType::Unknown, EntryKind::Folder},
        {".hidden", ListedType::Folder, EntryKind::Hidden},      {"notes.txt", ListedType::File, EntryKind::NoFolder},
        {"notes.txt", ListedType::Unknown, EntryKind::NoFolder}, {"HomeLink", ListedType::Link, EntryKind::Alias},
        {"HomeLink", ListedType::Unknown, EntryKind::Alias},     {"Self", ListedType::Link, EntryKind::Alias},
        {"Out", ListedType::Link, EntryKind::LinkOut},           {"Up", ListedType::Link, EntryKind::Enclosing},
        {"Gone", ListedType::Link, EntryKind::NoFolder},         {"NotesLink", ListedType::Link, EntryKind::NoFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path target;
        const fs::path name(c.name);
        // Classify is given the folder, the entry's native name and the listed type. It writes a
        // link's target through the last argument.
        EXPECT_EQ(root.Classify(dir / "GDB", name.native(), c.listed, &target), c.kind);
        // For an Alias or a LinkOut, the target must be the same object the entry leads to once
        // its link is followed.
        if (c.kind == EntryKind::Alias || c.kind == EntryKind::LinkOut) {
            EXPECT_TRUE(fs::equivalent(target, dir / "GDB" / name));
        }
    }
}

// A search given up stops the walk at once: no folder is read after the visit that said stop.
TEST(WalkFolders, AVisitThatSaysStopEndsTheWalk) {
    TempDir dir;
    const fs::path root = dir / "GDB";
    for (const char* sub : {"a/1", "a/2", "b", "c"}) fs::create_directories(root / sub);
    for (std::size_t stopAfter : {1u, 2u, 3u}) {
        std::vector<std::string> seen;
        // The visit returns whether the walk should go on. It returns false as soon as stopAfter
        // folders have been seen.
        const auto errors = vardolin::VisitFolders(root, [&](vardolin::WalkedFolder&& folder) {
            seen.push_back(folder.path.lexically_relative(root).generic_string());
            return seen.size() < stopAfter;
        });
        // Stopping early is not an error.
        EXPECT_TRUE(errors.empty());
        const std::vector<std::string> all{".", "a", "a/1", "a/2", "b", "c"};
        // The seen folders must be exactly the first stopAfter of the depth-first order. For
        // example, stopAfter 3 gives ".", "a", "a/1" and never reads "a/2".
        EXPECT_EQ(seen, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(stopAfter)));
    }
}

TEST(WalkFolders, TakesTheFilesListNormalFilesNames) {
    TempDir dir;
    const fs::path kit = dir / "GDB" / "kit";
    for (const char* file : {"config.txt", "kit.png", ".hidden.png", "sub/inner.txt"}) WriteBytes(kit / file, "x");
    // The error is ignored, so the test still runs where links cannot be made.
    std::error_code ec;
    fs::create_symlink(kit / "kit.png", kit / "linked.png", ec);
    fs::create_symlink(kit / "gone.png", kit / "dangling.png", ec);
    auto walk = vardolin::WalkFolders(dir / "GDB");
    // The three folders are GDB, kit and kit/sub.
    ASSERT_EQ(walk.folders.size(), 3u);
    auto listed = vardolin::ListNormalFiles(kit);
    ASSERT_TRUE(listed);
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    // The walk's file list for kit must hold the same names as ListNormalFiles, in any order.
    EXPECT_EQ(sorted(walk.folders[1].files), sorted(*listed));
    // GDB itself holds only folders, so its list is empty.
    EXPECT_TRUE(walk.folders[0].files.empty());
}

TEST(WalkFolders, ARootGivenThroughALinkIsWalkedOnce) {
    TempDir dir;
    WriteBytes(dir / "real" / "kit" / "config.txt", "collar = 1\r\n");
    std::error_code ec;
    // GDB is itself a link to "real".
    fs::create_directory_symlink("real", dir / "GDB", ec);
    if (ec) GTEST_SKIP() << "folder links cannot be made here: " << ec.message();
    // The link "up" leads back to real, which is the root reached under another name.
    fs::create_directory_symlink("..", dir / "real" / "kit" / "up", ec);
    auto walk = vardolin::WalkFolders(dir / "GDB");
    // The link back up is the root under another name, named as the walk was asked.
    EXPECT_EQ(Seen(walk.folders, dir / "GDB"), (std::vector<std::string>{".", "kit", "kit/up -> ."}));
    // Paths keep the name the walk was given, GDB, and not the name real.
    EXPECT_EQ(walk.folders[1].path, dir / "GDB" / "kit");
    EXPECT_EQ(walk.folders[2].aliasOf, dir / "GDB");
}

TEST(WalkFolders, NoRootNoFolders) {
    TempDir dir;
    // A root that does not exist gives no folders and exactly one error.
    const auto walk = vardolin::WalkFolders(dir / "nothing");
    EXPECT_TRUE(walk.folders.empty());
    EXPECT_EQ(walk.errors.size(), 1u);
}

#ifndef _WIN32
TEST(WalkFolders, AFolderThatCannotBeOpenedIsAnErrorNotAnEmptyFolder) {
    TempDir dir;
    WriteBytes(dir / "GDB" / "open" / "config.txt", "collar = 1\r\n");
    WriteBytes(dir / "GDB" / "locked" / "config.txt", "collar = 1\r\n");
    // Only the owner can give the rights back. The child, as another user, is what meets the
    // closed folder.
    fs::permissions(dir / "GDB" / "locked", fs::perms::none);
    const auto child = vardolin::test::RunAsOtherUser([&](vardolin::test::ChildOutcome& outcome) {
        if (vardolin::test::CanList((dir / "GDB" / "locked").string())) return;  // code stays -1: not closed to us
        auto walk = vardolin::WalkFolders(dir / "GDB");
        outcome.code = 0;
        // Passes the results out as text, one folder name or error message per line.
        for (const auto& folder : walk.folders) outcome.out += folder.path.filename().string() + "\n";
        for (const auto& error : walk.errors) outcome.err += error.Message() + "\n";
    });
    ASSERT_TRUE(child.ran) << child.why;
    if (child.code == -1) GTEST_SKIP() << "not root, and a mode-000 folder is still readable to this user";
    // The locked folder appears only as an error, and not as an empty folder in the list.
    EXPECT_EQ(child.out, "GDB\nopen\n");
    EXPECT_NE(child.err.find("locked: cannot open the folder: Permission denied"), std::string::npos) << child.err;
}

// A folder beyond the longest path the system opens is found, but no one can
// read it, whoever runs the walk.
TEST(WalkFolders, AFolderBeyondTheLongestPathIsAnErrorForAnyUser) {
    TempDir dir;
    WriteBytes(dir / "GDB" / "kit" / "config.txt", "collar = 1\r\n");
    fs::create_directories(dir / "GDB" / "deep");
    // Builds a chain of folders below "deep" that goes past the longest path the system will open.
    // The test cannot go on without it.
    const vardolin::test::TooDeepFolder deep(dir / "GDB" / "deep");
    ASSERT_TRUE(deep.made());
    const auto walk = vardolin::WalkFolders(dir / "GDB");
    // Exactly one error, for the folder that cannot be opened.
    ASSERT_EQ(walk.errors.size(), 1u);
    EXPECT_NE(walk.errors.front().Message().find("cannot open the folder: File name too long"), std::string::npos);
    // "kit" sorts after "deep", so the walk still goes on past the error and ends at kit.
    EXPECT_EQ(walk.folders.back().path, dir / "GDB" / "kit");
}

TEST(WalkFolders, ANameThatIsNotUtf8IsWalkedByItsBytes) {
    TempDir dir;
    // The folder name holds a byte that does not form valid UTF-8.
    const fs::path folder = dir / "GDB" / "latin\xe9" / "kit";
    WriteBytes(folder / "config.txt", "collar = 1\r\n");
    const auto walk = vardolin::WalkFolders(dir / "GDB");
    // The three folders are GDB, the oddly named folder and its kit. The path and file names must
    // match byte for byte.
    ASSERT_EQ(walk.folders.size(), 3u);
    EXPECT_EQ(walk.folders[2].path, folder);
    EXPECT_EQ(walk.folders[2].files, std::vector<std::string>{"config.txt"});
}
#endif

}  // namespace
