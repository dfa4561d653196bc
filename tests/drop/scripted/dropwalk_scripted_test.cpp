// The walk over look-ups whose answers change from one look to the next:
// whatever a path turns into, the walk looks it up once and acts on that
// answer, so nothing can fall between two looks unseen.
#include "dropwalk.h"

#include <gtest/gtest.h>

#include "scriptedlookup.h"
#include "walkrecorder.h"

namespace {

TEST(DropWalkLooksOnce, EachPathIsTakenAsItsOneLookUpFoundIt) {
    const std::error_code tooLong = std::make_error_code(std::errc::filename_too_long);
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    struct TCase {
        std::string Path;
        std::vector<TAnswer> Answers;  // the first one is what the walk must act on
        TPaths Told;                   // with every notice asked for
        TPaths Converted;              // with none, as the window walks
    };
    const TCase cases[] = {
        {"appears.txt", {{TLookup::Missing}, {TLookup::NonFolder}}, {"missing appears.txt"}, {}},
        // Seen only by a third look, it would be passed over in silence.
        {"appears-late.txt",
         {{TLookup::Missing}, {TLookup::Missing}, {TLookup::NonFolder}},
         {"missing appears-late.txt"},
         {}},
        {"vanishes.txt", {{TLookup::NonFolder}, {TLookup::Missing}}, {"convert vanishes.txt"}, {"vanishes.txt"}},
        {"logs", {{TLookup::Folder}, {TLookup::NonFolder}}, {"convert logs/a.txt"}, {"logs/a.txt"}},
        {"dir.txt", {{TLookup::NonFolder}, {TLookup::Folder}}, {"convert dir.txt"}, {"dir.txt"}},
        {"notes.md", {{TLookup::NonFolder}, {TLookup::Folder}}, {"not a .txt file notes.md"}, {}},
        {"empty", {{TLookup::Folder}, {TLookup::Missing}}, {"no .txt file in empty"}, {}},
        // Too long for the system at the look-up: reported as unopened,
        // whatever a later look would have said.
        {"long.txt", {{TLookup::Failed, tooLong}, {TLookup::Missing}}, {"cannot look up long.txt"}, {"long.txt"}},
        {"later-long.txt", {{TLookup::Missing}, {TLookup::Failed, tooLong}}, {"missing later-long.txt"}, {}},
        {"locked.txt", {{TLookup::Failed, denied}, {TLookup::NonFolder}}, {"cannot look up locked.txt"}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const auto script = [&] {
            Scripted() = {};
            Scripted().Answers[c.Path] = c.Answers;
            // What each would list, were it walked as a folder.
            Scripted().Listings[c.Path] = c.Path == "empty" ? TPaths{} : TPaths{"a.txt"};
        };
        script();
        EXPECT_EQ(EventsOf({c.Path}), c.Told);
        EXPECT_EQ(Scripted().LookUps, (std::map<std::string, int>{{c.Path, 1}}));
        script();
        EXPECT_EQ(ConvertedBy({c.Path}), c.Converted);
        EXPECT_EQ(Scripted().LookUps, (std::map<std::string, int>{{c.Path, 1}}));
    }
}

}  // namespace
