# The libraries below the windows (logic, data, back office, sales, sync) must stay usable without
# a screen: by the sync thread, by the tools run from a shell and by tests of their own. Two things
# keep it so. Their Qt modules are checked here, at configure time: a library that links, directly
# or through another of our libraries, any Qt module but Core, Sql and Network stops the configure
# with the chain that brought it in. And since nothing then puts the Widgets headers on their
# include path, a widget included in their code fails to compile.

set(QUOREL_HEADLESS_QT_MODULES Qt6::Core Qt6::Sql Qt6::Network)

# Walks what <target> links (its own and its interface libraries) through our libraries and fails
# when a Qt module outside QUOREL_HEADLESS_QT_MODULES is reached. <chain> says how it was reached.
function(_quorel_check_headless target chain)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  get_target_property(own ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS own interface)
    if(NOT lib OR lib MATCHES "-NOTFOUND$")
      continue()
    endif()
    # Private dependencies of a static library appear as $<LINK_ONLY:name> in its interface.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "^Qt6::")
      if(NOT lib IN_LIST QUOREL_HEADLESS_QT_MODULES)
        message(FATAL_ERROR "${chain} -> ${lib}: this library must link only ${QUOREL_HEADLESS_QT_MODULES}"
                            " of Qt; windows belong to src/ui, src/sales_ui or src/app.")
      endif()
    elseif(TARGET ${lib})
      _quorel_check_headless(${lib} "${chain} -> ${lib}")
    endif()
  endforeach()
endfunction()

# quorel_require_headless(<targets...>): every target links no Qt module but Core, Sql, Network.
function(quorel_require_headless)
  foreach(target IN LISTS ARGN)
    _quorel_check_headless(${target} ${target})
  endforeach()
endfunction()
