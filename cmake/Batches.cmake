# A library, test or benchmark program compiles its files in batches, several to one
# compiler run: the Qt, GoogleTest and standard headers are then read, and their templates
# instantiated and instrumented for the sanitizers, once per batch instead of once per file,
# which is most of such a file's build time. A file keeps its helpers in its own
# namespace { }, so two files of one target must not give such helpers the same name (the
# build says so when they do).
# -DZELVO_BATCHES=OFF compiles file by file, quicker while one file is being edited.
#   zelvo_batches(target)
option(ZELVO_BATCHES "Compile the files of a test or benchmark program in batches" ON)
function(zelvo_batches target)
  if(ZELVO_BATCHES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
