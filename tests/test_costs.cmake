# The longest tests, with about the seconds each takes in the sanitized build: ctest starts the costliest first, so
# that a run without earlier timings (a fresh clone) does not end on one of them alone. A build folder that has run
# its tests before orders them by the times it measured instead.
set_tests_properties(
  "SheetCommandTest.AnOkKeepsWhatARestoreStoredWhileTheSheetWasOpen"  # mostly waiting: its sheet stays open 30 s
  "SampleModelTest.EveryChoiceOfTheSheetsReachesTheJobOrSaysWhyNot"
  PROPERTIES COST 40)
set_tests_properties(
  "Shards/ModelImageDamage.DamagedCachesAreRefusedOrSafe/0" "Shards/ModelImageDamage.DamagedCachesAreRefusedOrSafe/1"
  "Shards/ModelImageDamage.DamagedCachesAreRefusedOrSafe/2" "Shards/ModelImageDamage.DamagedCachesAreRefusedOrSafe/3"
  "Shards/ModelImageDamage.DamagedCachesAreRefusedOrSafe/4" "Shards/ModelImageDamage.DamagedCachesAreRefusedOrSafe/5"
  "Shards/ModelImageDamage.DamagedCachesAreRefusedOrSafe/6" "Shards/ModelImageDamage.DamagedCachesAreRefusedOrSafe/7"
  "UserListSeeding.HugeOrNegativeModelCountsAreBounded"
  "SettingsFileHook.TypedNamesGiveTheirMessagesAndFiles"
  "SheetCommandTest.TheMaintenanceDialogSavesAfterItWasLeftOnce"
  PROPERTIES COST 20)
set_tests_properties(
  "SettingsCommandTest.ASaveReplacesItsBundleAndClearsWhatAKilledSaveLeft"
  "SettingsCommandTest.AChangeAPublicFieldOverridesNamesTheField"
  "SettingsCommandTest.AnotherUsersBundleIsNotDeleted"
  "ModelCheckCommand.FaultsOfTheSampleAreNamedAtTheirLinesByCheckAndAdd"
  "ResourceTemplates.TheSheetsAndTheirDialogsShowEveryCaptionWhole"
  "ResourceTemplates.EveryCaptionOfEveryTemplateFitsItsControlAndReadsAsWords"
  "DeviceTrays.ASheetsSettingsFileSaveWritesTheSnapshot"
  "SettingsFiles.AWholeFileSavedByOneLibraryRestoresInTheOthersOnAnyPrinterOfTheDriver"
  PROPERTIES COST 10)
# The memory sweeps, with about the seconds each takes in the optimised build (the sanitized build skips them): they
# start first in the run of the address-space tests.
set_tests_properties(
  "SheetCommandTest.MemoryThatRunsOutBeforeTheSheetOpensIsNamedAndStoresNothing"
  PROPERTIES COST 170)
set_tests_properties(
  "SheetCommandTest.MemoryThatRunsOutInAFirstSheetKeepsNoFirstUseMark"
  PROPERTIES COST 65)
