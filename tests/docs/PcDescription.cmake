# Checks torvik.pc's Description against the symbols libtorvik exports.
file(STRINGS ${PC_FILE} description REGEX "^Description:")
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR symbols STREQUAL "")
  message(FATAL_ERROR "cannot read the exports of ${LIBRARY}")
endif()
# word in the description | a factory that must be exported for it
set(promises
  "video|newVideoReader"
  "3D|initScreen3D"
  "mesh|newMeshBuilder"
  "music|streamMidiFile"
  "MIDI|streamMidiFile"
  "sound|newSoundClip"
  "archive|newResourceStream"
  "font|newFont"
  "TCP|newConnection"
  "UDP|newDatagramPort")
foreach(promise IN LISTS promises)
  string(REPLACE "|" ";" pair "${promise}")
  list(GET pair 0 word)
  list(GET pair 1 factory)
  string(TOLOWER "${description}" text)
  string(TOLOWER "${word}" lowered)
  if(text MATCHES "${lowered}" AND NOT symbols MATCHES "${factory}")
    message(FATAL_ERROR "torvik.pc promises ${word}, but libtorvik exports no ${factory}:\n${description}")
  endif()
endforeach()
message("${description}: every capability named is exported")
