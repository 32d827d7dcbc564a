# Fails when the file BUNDLE holds "</script" in any case: inlined into the page's script element,
# it would end the element early.
file(READ ${BUNDLE} text)
string(TOLOWER "${text}" lower)
string(FIND "${lower}" "</script" at)
if(NOT at EQUAL -1)
  file(REMOVE ${BUNDLE})
  message(FATAL_ERROR "${BUNDLE} holds \"</script\" at offset ${at}: it cannot be inlined in the meeting page")
endif()
