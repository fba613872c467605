if(ZELVO_SANITIZE)
  string(REPLACE ";" "," _san "${ZELVO_SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_san})
endif()

# Coverage for libFuzzer on everything a fuzz target links; the targets themselves add
# -fsanitize=fuzzer for the driver.
if(ZELVO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
