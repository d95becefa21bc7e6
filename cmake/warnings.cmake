# ambrook_warnings(target): the project's warning set, errors when AMBROOK_WERROR is on.
function(ambrook_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Wnon-virtual-dtor)
  if(AMBROOK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
