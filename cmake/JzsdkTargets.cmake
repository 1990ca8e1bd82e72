# Helpers that place built libraries into the assembled SDK root and its install tree.

# jzsdk_sdk_library(<target> <subdir>): the target's file goes to build/sdk/<subdir>
# and is installed to <prefix>/<subdir>.
function(jzsdk_sdk_library target subdir)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${JZSDK_ROOT}/${subdir}
    PREFIX "lib")
  install(TARGETS ${target} LIBRARY DESTINATION ${subdir})
endfunction()
