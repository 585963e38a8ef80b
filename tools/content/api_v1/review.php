<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{name}} 평가하기</title>
<link rel="stylesheet" href="/css/site.css">
</head>
<body>
<div class="top"><a href="/"><img src="/img/logo.svg" width="36" height="36" alt="">토르베인</a></div>
<div class="main">
<div class="card">
<table class="hero"><tr>
<td class="icon"><img src="{{icon}}" width="116" height="116" alt=""></td>
<td>
<h1>{{name}} 평가하기</h1>
<p><span class="big">{{rating}}</span> <span class="stars">{{stars}}</span></p>
<p class="sub">플레이해 주셔서 고마워요. 별 다섯 개면 공장장이 춤을 춰요!</p>
</td>
</tr></table>
</div>
<div class="card">
<h2>다른 플레이어의 한마디</h2>
{{reviews_html}}
</div>
<p class="note">이 콘텐츠 서버에서는 리뷰를 받지 않아요. 마음속으로 매겨 주신 별점, 감사히 받을게요.</p>
<p><a class="btn" href="/store/{{id}}.html">가게 페이지로</a></p>
</div>
<div class="foot"><a href="/">토르베인의 게임</a> · <a href="/app_p/privacy.html">개인정보 처리방침</a></div>
</body>
</html>
