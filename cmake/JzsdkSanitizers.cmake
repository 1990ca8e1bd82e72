# JZSDK_SANITIZE picks the sanitizers every target is built with:
#   OFF                 none
#   ON or "address"     AddressSanitizer + UndefinedBehaviorSanitizer
#   "thread"            ThreadSanitizer
# The two kinds cannot share a build, so each needs its own build directory.
# JZSDK_SANITIZE_FLAGS (a list) and JZSDK_SANITIZE_TEXT (the same, space-separated) hold
# the chosen flags for whatever else is compiled with the build's compiler: the hosts the
# installed-SDK tests build must carry the same runtime as the library they load.
set(JZSDK_SANITIZE OFF CACHE STRING
    "Sanitizers for everything: OFF, ON or address (AddressSanitizer + UndefinedBehaviorSanitizer), thread (ThreadSanitizer)")
set_property(CACHE JZSDK_SANITIZE PROPERTY STRINGS OFF ON address thread)

string(TOLOWER "${JZSDK_SANITIZE}" jzsdk_sanitize_choice)
if(jzsdk_sanitize_choice STREQUAL "thread")
  set(JZSDK_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(jzsdk_sanitize_choice STREQUAL "address" OR jzsdk_sanitize_choice MATCHES "^(on|yes|true|y|1)$")
  set(JZSDK_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
elseif(NOT JZSDK_SANITIZE)
  set(JZSDK_SANITIZE_FLAGS "")
else()
  message(FATAL_ERROR "JZSDK_SANITIZE=${JZSDK_SANITIZE}: expected OFF, ON, address or thread")
endif()

string(JOIN " " JZSDK_SANITIZE_TEXT ${JZSDK_SANITIZE_FLAGS})
if(JZSDK_SANITIZE_FLAGS)
  add_compile_options(${JZSDK_SANITIZE_FLAGS})
  add_link_options(${JZSDK_SANITIZE_FLAGS})
endif()

# Boost.Asio puts full fences around a handler that io_context runs inline on its own
# thread, and GCC warns at each fence in a thread build (-Wtsan) because ThreadSanitizer
# does not model fences. Not modelling a fence can only make it report a race the fence
# would order, never hide one, so the few sources that compile Boost.Asio leave out that
# one warning; every other source keeps it as an error.
set(JZSDK_BOOST_ASIO_OPTIONS "")
if(jzsdk_sanitize_choice STREQUAL "thread")
  set(JZSDK_BOOST_ASIO_OPTIONS -Wno-tsan)
endif()
