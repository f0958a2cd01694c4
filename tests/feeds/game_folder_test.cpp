#include "feeds/game_folder.h"

#include <gtest/gtest.h>

#include "feeds/build_detect.h"
#include "feeds/test_support.h"

namespace tarvik::feeds {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

TEST(LocatePoe2Folder, PrimaryThenOneDriveThenPrimary) {
  TempDir d;
  platform::KnownFolders k;
  k.documents = d / "Documents";
  k.profile = d.path();
  const fs::path primary = d / "Documents" / "My Games" / "Path of Exile 2";
  const fs::path onedrive = d / "OneDrive" / "Documents" / "My Games" / "Path of Exile 2";
  EXPECT_EQ(locate_poe2_folder(k), primary);  // neither exists
  fs::create_directories(onedrive);
  EXPECT_EQ(locate_poe2_folder(k), onedrive);
  fs::create_directories(primary);
  EXPECT_EQ(locate_poe2_folder(k), primary);
  k.profile.reset();
  fs::remove_all(primary);
  EXPECT_EQ(locate_poe2_folder(k), primary);  // no profile: no OneDrive look-up
}

TEST(LocatePoe2Folder, NoDocumentsGivesTheRelativeFolder) {
  EXPECT_EQ(locate_poe2_folder(platform::KnownFolders{}), fs::path("Path of Exile 2"));
  // The relative folder is looked for in the current folder, where the tests run.
  if (!fs::exists("Path of Exile 2")) {
    EXPECT_FALSE(find_active_build(platform::KnownFolders{}));
  }
}

}  // namespace
}  // namespace tarvik::feeds
