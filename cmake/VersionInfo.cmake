# Gives an executable the program's version values (see app/version/).
function(korvel_embed_version_info target)
endfunction()
