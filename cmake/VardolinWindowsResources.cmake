# A Windows version resource for each shipped program, from the project's one
# version (project(VERSION)) and maker (VARDOLIN_MAKER): Explorer's
# Properties > Details shows it, and the release check reads it back.
enable_language(RC)

function(vardolin_add_version_resource target description)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(output ${target} OUTPUT_NAME)
  if(NOT output)
    set(output ${target})
  endif()
  set(rc ${CMAKE_BINARY_DIR}/version-resources/${target}.rc)
  file(CONFIGURE OUTPUT ${rc} @ONLY CONTENT [[
1 VERSIONINFO
FILEVERSION @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,0,0
PRODUCTVERSION @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "@VARDOLIN_MAKER@"
      VALUE "FileDescription", "@description@"
      VALUE "FileVersion", "@PROJECT_VERSION@"
      VALUE "InternalName", "@output@"
      VALUE "OriginalFilename", "@output@.exe"
      VALUE "ProductName", "Vardolin"
      VALUE "ProductVersion", "@PROJECT_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]])
  target_sources(${target} PRIVATE ${rc})
endfunction()

vardolin_add_version_resource(vardolin "Vardolin kit editor")
vardolin_add_version_resource(vardolin-kit "Vardolin kit command-line tool")
