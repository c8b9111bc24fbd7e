# Sets ZAVRIN_UPDATE_PUBLIC_KEY to the hexadecimal 32-byte public half of
# ZAVRIN_UPDATE_SIGNING_KEY (empty without a key). The private key is only read
# here; nothing of it reaches the build.
set(ZAVRIN_UPDATE_PUBLIC_KEY "")
if(ZAVRIN_UPDATE_SIGNING_KEY)
  find_program(ZAVRIN_OPENSSL openssl REQUIRED)
  set(der ${CMAKE_BINARY_DIR}/generated/update_key.der)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
  execute_process(COMMAND ${ZAVRIN_OPENSSL} pkey -in ${ZAVRIN_UPDATE_SIGNING_KEY} -pubout -outform DER -out ${der}
                  RESULT_VARIABLE rc ERROR_VARIABLE why)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the update signing key ${ZAVRIN_UPDATE_SIGNING_KEY} could not be read: ${why}")
  endif()
  file(READ ${der} hex HEX)
  file(REMOVE ${der})
  # An Ed25519 public key in DER is a fixed 12-byte prefix and the 32 key bytes.
  string(LENGTH "${hex}" n)
  if(NOT n EQUAL 88 OR NOT hex MATCHES "^302a300506032b6570032100")
    message(FATAL_ERROR "the update signing key ${ZAVRIN_UPDATE_SIGNING_KEY} is not an Ed25519 key")
  endif()
  string(SUBSTRING "${hex}" 24 64 ZAVRIN_UPDATE_PUBLIC_KEY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZAVRIN_UPDATE_SIGNING_KEY})
endif()
